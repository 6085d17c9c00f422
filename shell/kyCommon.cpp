// The host library "kyCommon": system information, dictionaries and the database date, read
// from the store through the host's business methods.

#include "host/HostRoutines.h"
#include "host/kyfaLib.h"
#include "platform/TStrings.h"

#include <QDateTime>
#include <pugixml.hpp>
#include <sstream>

#define KY_EXPORT extern "C" __attribute__((visibility("default")))

// Asks the HostSysInfo method and passes its bytes on as UTF-8 text. Either output may be null and
// is then skipped.
KY_EXPORT int GetSysInfo(int, int, QVariant* reply, QString* error)
{
    QVariant result;
    QString text;
    const int code = BussinessMethod("HostSysInfo", "", result, text);
    if (reply)
        *reply = QString::fromUtf8(result.toByteArray());
    if (error)
        *error = text;
    // A negative code goes through unchanged; zero and above become 1.
    return code < 0 ? code : 1;
}

// Appends one code and one name per row, so both lists grow in step; nothing is cleared first. The
// result is the number of rows added, and 0 also stands for a null argument or a failed request.
KY_EXPORT int FillDictionaryToItems(const QString* key, TStrings* values, TStrings* names)
{
    if (!key || !values || !names)
        return 0;
    pugi::xml_document doc;
    // pugixml escapes the key, so a quote or ampersand in it cannot break the parameter.
    doc.append_child("Param").append_attribute("dict").set_value(key->toUtf8().constData());
    std::ostringstream param;
    doc.document_element().print(param, "", pugi::format_raw);

    QVariant result;
    QString error;
    if (BussinessMethod("HostDictionary", param.str().c_str(), result, error) < 0)
        return 0;
    RecordsetPtr rows;
    const QByteArray text = result.toByteArray();
    XmlToRecordSet(text.constData(), static_cast<size_t>(text.size()), rows);
    if (!rows)
        return 0;
    int count = 0;
    for (rows->MoveFirst(); !rows->Eof(); rows->MoveNext()) {
        values->Add(rows->Text(QStringLiteral("vc_code")));
        names->Add(rows->Text(QStringLiteral("vc_name")));
        ++count;
    }
    return count;
}

// Takes the date from the first row's d_now. A failed request, an empty reply or an invalid date
// falls back to this computer's clock, and the caller is not told which one it got.
KY_EXPORT double GetDatabaseDate()
{
    QVariant result;
    QString error;
    if (BussinessMethod("HostDatabaseDate", "", result, error) >= 0) {
        RecordsetPtr rows;
        const QByteArray text = result.toByteArray();
        XmlToRecordSet(text.constData(), static_cast<size_t>(text.size()), rows);
        if (rows && rows->RecordCount() > 0) {
            rows->MoveFirst();
            const QDateTime now = rows->Value(QStringLiteral("d_now")).toDateTime();
            if (now.isValid())
                return DateTimeToDays(now);
        }
    }
    return DateTimeToDays(QDateTime::currentDateTime());
}
