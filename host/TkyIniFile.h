#pragma once

#include <QString>
#include <QStringList>

// A settings file of sections and "key=value" lines, read and written by section and key
// (both compared without regard to case). UTF-8; other lines and the order are kept. Every
// write goes to the file at once.
class TkyIniFile {
public:
    explicit TkyIniFile(const QString& fileName);

    const QString& FileName() const { return m_fileName; }

    QString ReadString(const QString& section, const QString& key, const QString& fallback = QString()) const;
    // `fallback` when the key is absent or its value is not an integer.
    int ReadInteger(const QString& section, const QString& key, int fallback = 0) const;
    bool ValueExists(const QString& section, const QString& key) const;
    bool SectionExists(const QString& section) const;

    // False when the file cannot be written.
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);

private:
    int FindSection(const QString& section) const;                 // line of "[section]", or -1
    int FindKey(int sectionLine, const QString& key) const;        // line of the key, or -1
    int SectionEnd(int sectionLine) const;                         // line after its last entry
    bool Save() const;

    QString m_fileName;
    QStringList m_lines;
};

// The kit's settings file: the host program's path with the extension ".ini".
QString IniFilename();
// Tests point the kit at a file of their own; an empty name restores the default.
void SetIniFilename(const QString& fileName);

// Reads an integer; `variable` stays as it was when the file, key or number is missing.
// True when it was read.
bool ReadIniValue(const QString& fileName, const QString& section, const QString& key, int& variable);
