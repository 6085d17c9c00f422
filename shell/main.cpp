// vat-host: the desktop host program. It reads its settings, opens the store, offers the
// shared block and the host libraries, loads the scheme module and shows its window.

#include "host/TApplication.h"
#include "host/TkyIniFile.h"
#include "host/kyfaLib.h"
#include "server/DefaultStorePath.h"
#include "server/InProcessTransport.h"
#include "shell/HostSettings.h"
#include "shell/SharedBlockOwner.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <vector>
#include <dlfcn.h>

namespace {

using TVATAXPZ_MB_Proc = void* (*)(const char16_t*, int, int*);

// Byte offsets into the shared block; each colour takes four bytes, so the last one ends at 312,
// inside the block's 352.
constexpr int kRowColorOffset = 256;
constexpr int kAltRowColorOffset = 260;
constexpr int kSelectedRowColorOffset = 268;
constexpr int kPendingTextColorOffset = 308;

bool g_quiet = false;  // no message boxes (screenshots, offscreen runs)

// Reports to stderr in quiet runs too and adds a box otherwise; main returns its 1 as the exit
// code.
int Fail(const QString& message)
{
    std::fprintf(stderr, "vat-host: %s\n", message.toLocal8Bit().constData());
    if (!g_quiet)
        QMessageBox::critical(nullptr, QStringLiteral("增值税计税方案配置"), message);
    return 1;
}

QString ModulePath()
{
    // Resolved from the program's own directory, so the working directory does not matter.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../lib/libkySwhs_Zzsjsfapz.so"));
}

// An OLE string: the length in bytes in front of the characters.
struct OleString {
    explicit OleString(const QString& text)
    {
        const uint32_t bytes = static_cast<uint32_t>(text.size() * 2);
        // Two 16-bit units for the count, then the text and a closing zero: "ab" takes 5 units and
        // a count of 4, an empty text 3 units and a count of 0.
        buffer.resize(2 + text.size() + 1);
        std::memcpy(buffer.data(), &bytes, sizeof bytes);
        std::memcpy(buffer.data() + 2, text.utf16(), bytes);
        buffer.back() = 0;
    }
    // Points past the count, as an OLE string pointer does; it is valid only while this object
    // lives.
    const char16_t* chars() const { return buffer.data() + 2; }
    std::vector<char16_t> buffer;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vat-host"));
    QFont font(QStringLiteral("SimSun"));
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(12);
    QApplication::setFont(font);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("增值税计税方案配置"));
    parser.addHelpOption();
    const QCommandLineOption iniOption(QStringLiteral("ini"), QStringLiteral("Settings file."), QStringLiteral("FILE"));
    const QCommandLineOption storeOption(QStringLiteral("store"), QStringLiteral("Store: a SQLite path or a postgresql:// URL."), QStringLiteral("URL"));
    const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("User code (embedded store)."), QStringLiteral("CODE"));
    const QCommandLineOption shotOption(QStringLiteral("screenshot"), QStringLiteral("Save a PNG of the window and exit."), QStringLiteral("FILE"));
    const QCommandLineOption moduleOption(QStringLiteral("module"), QStringLiteral("Module library to load."), QStringLiteral("PATH"));
    parser.addOptions({iniOption, storeOption, userOption, shotOption, moduleOption});
    parser.process(app);

    const QString screenshot = parser.value(shotOption);
    // Decided before the first call to Fail, because a box in a screenshot or offscreen run would
    // wait for a click nobody makes.
    g_quiet = !screenshot.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen");

    // A program at /opt/vat-host reads /opt/vat-host.ini, since the suffix is appended to the full
    // path.
    const QString iniFile = parser.isSet(iniOption) ? QFileInfo(parser.value(iniOption)).absoluteFilePath()
                                                    : QCoreApplication::applicationFilePath() + QStringLiteral(".ini");
    SetIniFilename(iniFile);
    HostSettings settings = HostSettings::Read(iniFile);
    // Command-line values win over the file; a store still empty after this becomes the default
    // path.
    if (parser.isSet(storeOption))
        settings.store = parser.value(storeOption);
    if (parser.isSet(userOption))
        settings.user = parser.value(userOption);
    const std::string store = settings.store.isEmpty() ? vat::DefaultStorePath() : settings.store.toStdString();

    std::string error;
    std::shared_ptr<vat::Transport> transport = vat::InProcessTransport::Open(store, settings.user.toStdString(), error);
    if (!transport)
        return Fail(QStringLiteral("无法打开数据库 %1：%2").arg(QString::fromStdString(store), QString::fromStdString(error)));
    // Installed before the module is entered, so business calls made while it builds its window
    // already have a transport.
    SetBusinessTransport(transport);

    // The block's name comes from this handle. It is filled before the module loads, so the
    // colours are there from the module's first read, and as a local of main it outlives the
    // DestroyApplication call at the end.
    SharedBlockOwner block(Application()->Handle());
    if (!block.IsOpen())
        return Fail(QStringLiteral("无法创建共享内存块"));
    block.WriteColor(kRowColorOffset, settings.rowColor);
    block.WriteColor(kAltRowColorOffset, settings.altRowColor);
    block.WriteColor(kSelectedRowColorOffset, settings.selectedRowColor);
    block.WriteColor(kPendingTextColorOffset, settings.pendingTextColor);

    const QString modulePath = parser.isSet(moduleOption) ? parser.value(moduleOption) : ModulePath();
    // RTLD_NOW makes unresolved functions fail here, with a message, instead of at their first
    // call.
    void* module = dlopen(modulePath.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return Fail(QStringLiteral("无法加载模块 %1：%2").arg(modulePath, QString::fromLocal8Bit(dlerror())));
    auto entry = reinterpret_cast<TVATAXPZ_MB_Proc>(dlsym(module, "TVATAXPZ_MB"));
    if (!entry)
        return Fail(QStringLiteral("模块 %1 中没有入口 TVATAXPZ_MB").arg(modulePath));

    const OleString unused(QString{});
    int status = -1;
    auto* window = static_cast<QWidget*>(entry(unused.chars(), 0, &status));
    if (!window) {
        // This export is optional; without it the message just carries no detail.
        auto startupError = reinterpret_cast<const char* (*)()>(dlsym(module, "kySwhs_StartupError"));
        return Fail(QStringLiteral("模块无法创建窗口：%1").arg(QString::fromLocal8Bit(startupError ? startupError() : "")));
    }

    int result = 0;
    if (!screenshot.isEmpty()) {
        // A maximized state would override the fixed size set next.
        window->setWindowState(Qt::WindowNoState);
        window->resize(1247, 735);
        window->show();
        // No event loop runs in this branch, so pending layout and paint events are handled by
        // hand before the grab; the second pass takes what the first one posted.
        QApplication::processEvents();
        QApplication::processEvents();
        if (!window->grab().save(screenshot)) {
            std::fprintf(stderr, "vat-host: cannot write %s\n", screenshot.toLocal8Bit().constData());
            result = 1;
        }
    } else {
        window->showMaximized();
        result = app.exec();
    }
    DestroyApplication();  // frees the window while the module is still loaded
    SetBusinessTransport(nullptr);
    return result;
}
