/*
 * Builds the host's settings from defaults and an ini file. The defaults are set first, so a
 * missing file or key leaves them in place.
 */
#include "shell/HostSettings.h"

#include <QFileInfo>
#include <QSettings>

namespace {
QColor ReadColor(const QSettings& ini, const char* key, const QColor& fallback)
{
    // A missing key reads as an empty text, which makes an invalid QColor, so the fallback stays;
    // #F2F6FB gives 242, 246, 251.
    const QColor color(ini.value(QStringLiteral("Colors/%1").arg(QLatin1String(key))).toString());
    return color.isValid() ? color : fallback;
}
}  // namespace

HostSettings HostSettings::Read(const QString& file)
{
    HostSettings settings;
    settings.file = file;
    settings.user = QStringLiteral("admin");
    if (!QFileInfo::exists(file))
        return settings;
    const QSettings ini(file, QSettings::IniFormat);
    settings.store = ini.value(QStringLiteral("Host/Store")).toString();
    settings.user = ini.value(QStringLiteral("Host/User"), settings.user).toString();
    settings.rowColor = ReadColor(ini, "RowColor", settings.rowColor);
    settings.altRowColor = ReadColor(ini, "AltRowColor", settings.altRowColor);
    settings.selectedRowColor = ReadColor(ini, "SelectedRowColor", settings.selectedRowColor);
    settings.pendingTextColor = ReadColor(ini, "PendingTextColor", settings.pendingTextColor);
    return settings;
}
