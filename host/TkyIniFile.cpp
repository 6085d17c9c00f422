/*
 * Holds a settings file as a list of lines and edits it in place, which is how comments and order
 * survive. The constructor reads the file once; lookups then run FindSection and FindKey over
 * m_lines. WriteString changes or inserts one line and Save rewrites the whole file. Because
 * nothing is reread, of two objects open on the same file the later write replaces what the other
 * one wrote. The free functions choose the default file and read single integers.
 */
#include "host/TkyIniFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString& IniFilenameOverride()
{
    static QString name;
    return name;
}

bool IsSectionLine(const QString& line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'));
}

QString SectionName(const QString& line)
{
    const QString t = line.trimmed();
    // Relies on IsSectionLine having accepted the line, so both brackets are there to cut off;
    // "[]" gives an empty name.
    return t.mid(1, t.size() - 2).trimmed();
}

// The key of a "key=value" line; empty for comments and other lines.
QString KeyOf(const QString& line)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return QString();
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // A line starting with "=" has no key, hence the test for more than 0.
    return eq > 0 ? line.left(eq).trimmed() : QString();
}

}  // namespace

TkyIniFile::TkyIniFile(const QString& fileName) : m_fileName(fileName)
{
    QFile file(fileName);
    // A file that cannot be opened leaves m_lines empty: reads give their fallbacks, and a write
    // starts from nothing.
    if (!file.open(QIODevice::ReadOnly))
        return;
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Lines are kept without carriage returns, and Save puts back plain line feeds only.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_lines = text.split(QLatin1Char('\n'));
    // The final line feed yields an empty last element: "a=1\n" splits into "a=1" and "". It is
    // dropped because Save adds that line feed again; otherwise the file would grow with each
    // write.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

int TkyIniFile::FindSection(const QString& section) const
{
    for (int i = 0; i < m_lines.size(); ++i)
        if (IsSectionLine(m_lines[i]) && SectionName(m_lines[i]).compare(section, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TkyIniFile::SectionEnd(int sectionLine) const
{
    int end = sectionLine + 1;
    int afterLastEntry = end;
    for (; end < m_lines.size() && !IsSectionLine(m_lines[end]); ++end)
        if (!m_lines[end].trimmed().isEmpty())
            afterLastEntry = end + 1;
    return afterLastEntry;
}

int TkyIniFile::FindKey(int sectionLine, const QString& key) const
{
    // Accepts the -1 of a failed FindSection, so callers can nest the two calls unchecked.
    if (sectionLine < 0)
        return -1;
    // The second test stops an empty key from matching comments and blank lines, whose key is also
    // empty. The first of several equal keys wins.
    for (int i = sectionLine + 1; i < m_lines.size() && !IsSectionLine(m_lines[i]); ++i)
        if (KeyOf(m_lines[i]).compare(key, Qt::CaseInsensitive) == 0 && !KeyOf(m_lines[i]).isEmpty())
            return i;
    return -1;
}

bool TkyIniFile::SectionExists(const QString& section) const
{
    return FindSection(section) >= 0;
}

bool TkyIniFile::ValueExists(const QString& section, const QString& key) const
{
    return FindKey(FindSection(section), key) >= 0;
}

QString TkyIniFile::ReadString(const QString& section, const QString& key, const QString& fallback) const
{
    const int line = FindKey(FindSection(section), key);
    if (line < 0)
        return fallback;
    const QString& text = m_lines[line];
    // Cuts at the first "=", so "a=b=c" reads as "b=c".
    return text.mid(text.indexOf(QLatin1Char('=')) + 1).trimmed();
}

int TkyIniFile::ReadInteger(const QString& section, const QString& key, int fallback) const
{
    bool ok = false;
    // An absent key reads as an empty string, which toInt refuses, so it takes the same path as a
    // value that is not a number.
    const int value = ReadString(section, key).toInt(&ok);
    return ok ? value : fallback;
}

bool TkyIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // A value is one line: line breaks would start new entries.
    QString flat = value;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString entry = key + QLatin1Char('=') + flat;
    int sectionLine = FindSection(section);
    if (sectionLine < 0) {
        // Sets the new section off with a blank line, unless the file is empty or already ends in
        // one.
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines.append(QString());
        m_lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        m_lines.append(entry);
        return Save();
    }
    const int line = FindKey(sectionLine, key);
    if (line >= 0)
        m_lines[line] = entry;
    else
        m_lines.insert(SectionEnd(sectionLine), entry);
    // If saving fails, the new value still stands in m_lines and goes out with the next successful
    // write.
    return Save();
}

bool TkyIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TkyIniFile::Save() const
{
    // QSaveFile writes to a temporary file and replaces the real one in commit, so a failed write
    // leaves the old settings intact. Write errors also surface in commit's result, which is why
    // write is not checked.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write((m_lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return file.commit();
}

QString IniFilename()
{
    if (!IniFilenameOverride().isEmpty())
        return IniFilenameOverride();
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // Only the last suffix is replaced: "kit.tool.exe" gives "kit.tool.ini".
    return program.path() + QLatin1Char('/') + program.completeBaseName() + QStringLiteral(".ini");
}

void SetIniFilename(const QString& fileName)
{
    IniFilenameOverride() = fileName;
}

bool ReadIniValue(const QString& fileName, const QString& section, const QString& key, int& variable)
{
    if (!QFileInfo::exists(fileName))
        return false;
    const TkyIniFile ini(fileName);
    bool ok = false;
    const int value = ini.ReadString(section, key).toInt(&ok);
    // Assigned only after a full conversion, so "12abc" leaves the caller's default alone.
    if (ok)
        variable = value;
    return ok;
}
