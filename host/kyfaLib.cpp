#include "host/kyfaLib.h"

#include "server/Transport.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <dlfcn.h>
#include <string>

namespace {

std::shared_ptr<vat::Transport> g_transport;

// The folder of libkyfa.so: the host's other libraries sit beside it.
QString HostLibraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&HostLibraryFolder), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

// "kyCommon.dll" -> "libkyCommon.so"; a name without ".dll" is taken as it is.
QString SharedObjectName(const QString& libraryFile)
{
    QString base = QFileInfo(libraryFile).fileName();
    if (base.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive)) {
        base.chop(4);
        return QStringLiteral("lib%1.so").arg(base);
    }
    return base;
}

int RunMethod(const std::string& method, const std::string& param, QVariant& result, QString& error)
{
    result = QVariant();
    error.clear();
    if (!g_transport) {
        error = QStringLiteral("未连接到服务器");
        return -1;
    }
    std::string reply;
    std::string errorText;
    int code = -1;
    try {
        code = g_transport->Call(method, param, reply, errorText);
    } catch (const std::exception& e) {
        code = -1;
        errorText = e.what();
    }
    // The reply stays UTF-8 bytes: callers hand it to XmlToRecordSet as zero-terminated text,
    // and QVariant::toString() still gives the text.
    result = QVariant(QByteArray(reply.data(), static_cast<qsizetype>(reply.size())));
    error = QString::fromUtf8(errorText.data(), static_cast<qsizetype>(errorText.size()));
    return code;
}

}  // namespace

int BussinessMethod(const char* method, const char* param, QVariant& result, QString& error)
{
    return RunMethod(method ? method : "", param ? param : "", result, error);
}

int BussinessMethod(const QString& method, const QString& param, QVariant& result, QString& error)
{
    return RunMethod(method.toStdString(), param.toStdString(), result, error);
}

void* GetLibProcAddress(const QString& libraryFile, const char* routine)
{
    if (libraryFile.isEmpty() || !routine)
        return nullptr;
    QString path = SharedObjectName(libraryFile);
    const QString folder = HostLibraryFolder();
    if (!folder.isEmpty() && QFileInfo::exists(QDir(folder).filePath(path)))
        path = QDir(folder).filePath(path);
    // Looked up on every use; the loader keeps one copy per library and counts the opens.
    void* library = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    return dlsym(library, routine);
}

int GetFormGrantFunc(QWidget* window)
{
    Q_UNUSED(window);  // the rights word is the user's for the scheme window, the one asker
    QVariant result;
    QString error;
    if (BussinessMethod("HostRightsWord", "", result, error) < 0)
        return 0;
    RecordsetPtr rows;
    const QByteArray text = result.toByteArray();
    XmlToRecordSet(text.constData(), static_cast<size_t>(text.size()), rows);
    if (!rows || rows->RecordCount() <= 0)
        return 0;
    rows->MoveFirst();
    return rows->Text(QStringLiteral("l_rights")).toInt();
}

std::shared_ptr<vat::Transport> SetBusinessTransport(std::shared_ptr<vat::Transport> transport)
{
    std::swap(g_transport, transport);
    return transport;
}

std::shared_ptr<vat::Transport> BusinessTransport() { return g_transport; }
