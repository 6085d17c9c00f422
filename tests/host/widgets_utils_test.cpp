/*
 * Exercises the small host helpers through their public functions: ini reading and writing on a
 * real file in a temporary directory, conversion between dates and text, the building of a
 * one-element XML text, and the shared wait window. Two local helpers put raw bytes on disk and
 * fetch them back, so the ini tests can compare the exact file text and not just what the class
 * reports. The ini file name and the wait window belong to the whole process, so the tests that
 * change them put them back before they end.
 */
#include "host/TkyIniFile.h"
#include "host/TpsXMLFactory.h"
#include "host/WaitForm.h"
#include "host/kyDateUtils.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

// Returns void because ASSERT_TRUE leaves by a plain return. A failed open therefore ends this
// helper and marks the test failed, but the calling test goes on. The file is closed by the
// destructor, so the bytes are on disk before the code under test opens the path.
void WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A file that can't be opened gives an empty array, the same as an empty file. It is opened
// without the text flag, so line ends arrive as they are stored.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(IniFile, ReadsAndWritesBySectionAndKeyKeepingTheRest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("host.ini"));
    // CRLF line ends, a comment line and spaces around one equals sign are mixed in on purpose:
    // reading has to cope with them, and the checks on the raw text below show what a write makes
    // of them.
    WriteFile(path, "; settings\r\n[SysInfo]\r\nAccountDateStep = -1\r\n\r\n[LastSelect]\r\niCount=2\r\nFieldName1=VC_CODE\r\n");

    TkyIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("sysinfo"), QStringLiteral("accountdatestep")), -1) << "case does not matter";
    EXPECT_EQ(ini.ReadString(QStringLiteral("LastSelect"), QStringLiteral("FieldName1")), QStringLiteral("VC_CODE"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("LastSelect"), QStringLiteral("FieldName9"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("LastSelect"), QStringLiteral("FieldName1"), 5), 5) << "not a number";

    EXPECT_TRUE(ini.WriteInteger(QStringLiteral("LastSelect"), QStringLiteral("iCount"), 3));
    EXPECT_TRUE(ini.WriteString(QStringLiteral("LastSelect"), QStringLiteral("FieldValue1"), QStringLiteral("方案A")));
    EXPECT_TRUE(ini.WriteString(QStringLiteral("New"), QStringLiteral("K"), QStringLiteral("v")));

    // A second object on the same path shows that the three writes reached the file and not just
    // the memory of the first object.
    const TkyIniFile again(path);
    EXPECT_EQ(again.ReadInteger(QStringLiteral("LastSelect"), QStringLiteral("iCount")), 3);
    EXPECT_EQ(again.ReadString(QStringLiteral("LastSelect"), QStringLiteral("FieldValue1")), QStringLiteral("方案A"));
    EXPECT_EQ(again.ReadString(QStringLiteral("New"), QStringLiteral("K")), QStringLiteral("v"));
    EXPECT_EQ(again.ReadInteger(QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep")), -1);
    const QByteArray text = ReadFile(path);
    EXPECT_TRUE(text.startsWith("; settings\n[SysInfo]")) << text.constData();
    // A new key goes directly after the last key of its section, ahead of the blank line, and an
    // unknown section is appended at the end. The CRLF ends have become plain line feeds.
    EXPECT_TRUE(text.contains("FieldName1=VC_CODE\nFieldValue1=方案A\n\n[New]")) << text.constData();
}

TEST(IniFile, ReadIniValueLeavesTheVariableWhenFileOrKeyIsMissing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("host.ini"));
    int step = 0;
    EXPECT_FALSE(ReadIniValue(path, QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep"), step));
    EXPECT_EQ(step, 0);
    EXPECT_FALSE(QFile::exists(path)) << "reading creates no file";

    WriteFile(path, "[SysInfo]\nOther=4\nBad=x\n");
    // 7 occurs nowhere in the file, so both failures below can be seen to leave it alone: the
    // missing key and the text "x", which is no number.
    step = 7;
    EXPECT_FALSE(ReadIniValue(path, QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep"), step));
    EXPECT_FALSE(ReadIniValue(path, QStringLiteral("SysInfo"), QStringLiteral("Bad"), step));
    EXPECT_EQ(step, 7);
    EXPECT_TRUE(ReadIniValue(path, QStringLiteral("SysInfo"), QStringLiteral("Other"), step));
    EXPECT_EQ(step, 4);
}

TEST(IniFile, KitFileIsTheProgramPathWithIniAndCanBeRedirected)
{
    const QString program = QCoreApplication::applicationFilePath();
    // completeBaseName cuts at the last dot, so a program called a.b.exe would give a.b.ini.
    const QString expected = QFileInfo(program).path() + QLatin1Char('/') + QFileInfo(program).completeBaseName() + ".ini";
    EXPECT_EQ(IniFilename(), expected);
    SetIniFilename(QStringLiteral("/tmp/other.ini"));
    EXPECT_EQ(IniFilename(), QStringLiteral("/tmp/other.ini"));
    // A null string drops the redirection. Without this step later code in the same process would
    // keep using the other path.
    SetIniFilename(QString());
    EXPECT_EQ(IniFilename(), expected);
}

TEST(DateText, RoundTripAndFallback)
{
    const QDateTime day(QDate(2011, 11, 2), QTime(18, 0));
    EXPECT_EQ(kyDateToStr(day), QStringLiteral("2011-11-02"));
    EXPECT_EQ(kyDateToStr(QDateTime()), QString());
    const QDateTime fallback(QDate(2000, 1, 1), QTime(0, 0));
    // The text carries the date alone, so 18:00 is lost and midnight comes back.
    EXPECT_EQ(kyStrToDateTime(kyDateToStr(day), fallback), QDateTime(QDate(2011, 11, 2), QTime(0, 0)));
    EXPECT_EQ(kyStrToDateTime(QStringLiteral(" 2011-11-05 10:00:00 "), fallback), QDateTime(QDate(2011, 11, 5), QTime(10, 0)));
    for (const char* bad : {"", "2011-13-01", "20111102", "abc", "2011-02-30"})
        EXPECT_EQ(kyStrToDateTime(QString::fromLatin1(bad), fallback), fallback) << bad;
    QDateTime out;
    EXPECT_FALSE(kyTryStrToDateTime(QStringLiteral("x"), out));
    EXPECT_FALSE(out.isValid());
}

TEST(XmlFactory, AttributesInOrderEscapedUnderTheGivenDeclaration)
{
    TpsXMLFactory xml(QStringLiteral("NewAccount"), QStringLiteral("GBK"));
    xml.AddAttribute(QStringLiteral("AccountID"), 25);
    xml.AddAttribute(QStringLiteral("AccountName"), QStringLiteral("方案A"));
    xml.AddAttribute(QStringLiteral("MbID"), QStringLiteral("3"));
    xml.AddAttribute(QStringLiteral("sL_type"), QStringLiteral("1"));
    xml.AddAttribute(QStringLiteral("ZTBH"), QStringLiteral("12,15"));
    EXPECT_EQ(xml.GetXMLData(), QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>"
                                               "<NewAccount AccountID=\"25\" AccountName=\"方案A\" MbID=\"3\" sL_type=\"1\" ZTBH=\"12,15\"/>"));

    TpsXMLFactory tricky(QStringLiteral("AccountInfo"), QStringLiteral("GBK"));
    tricky.AddAttribute(QStringLiteral("AccountName"), QStringLiteral("A&B <\"x\"> 'y'"));
    // A null value still writes its attribute, with empty text, and does not drop it.
    tricky.AddAttribute(QStringLiteral("Empty"), QVariant());
    tricky.AddAttribute(QStringLiteral("AccountName"), QStringLiteral("A&B <\"x\"> 'y'!"));  // replaces in place
    const QString text = tricky.GetXMLData();
    EXPECT_TRUE(text.contains(QStringLiteral("AccountName=\"A&amp;B &lt;&quot;x&quot;&gt; &apos;y&apos;!\" Empty=\"\"/>"))) << text.toStdString();

    pugi::xml_document parsed;  // and a parser reads the values back unchanged
    // load_string takes its input as UTF-8 whatever the declaration says, so the GBK label does
    // not disturb the parse.
    ASSERT_TRUE(parsed.load_string(text.toUtf8().constData()));
    EXPECT_STREQ(parsed.document_element().attribute("AccountName").value(), "A&B <\"x\"> 'y'!");
}

TEST(WaitForm, ShownTextReplacedAndClosed)
{
    ShowWaitForm(QStringLiteral("正在努力为您筛选数据，请稍候..."));
    QWidget* window = WaitFormWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);

    ShowWaitForm(QStringLiteral("筛选数据成功"));
    EXPECT_EQ(WaitFormWindow(), window) << "one window, new text";
    EXPECT_EQ(WaitFormText(), QStringLiteral("筛选数据成功"));

    CloseWaitForm();
    // The old pointer may dangle after the close, so the test asks for the window again and does
    // not touch `window`.
    EXPECT_EQ(WaitFormWindow(), nullptr);
    CloseWaitForm();  // closing twice is harmless
}
