/*
 * Collects attributes on a single root element in a pugixml document and writes them out as one
 * line of XML text. The constructor appends the declaration first and the root second, and
 * GetXMLData relies on that order. AddAttribute turns each variant into plain text and stores it
 * unescaped; escaping happens once, when GetXMLData walks the attributes.
 */
#include "host/TpsXMLFactory.h"

#include "host/XmlText.h"

#include <QDateTime>
#include <pugixml.hpp>

namespace {

QString ValueText(const QVariant& value)
{
    // A null value becomes empty text, so its attribute is still written, as A="".
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits drop binary rounding noise: 0.1 + 0.2 is written as 0.3, not
        // 0.30000000000000004.
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

QString AttributesText(const pugi::xml_node& node)
{
    QString text;
    for (const pugi::xml_attribute& a : node.attributes())
        text += QLatin1Char(' ') + QString::fromUtf8(a.name()) + QStringLiteral("=\"") + XmlEscaped(QString::fromUtf8(a.value())) + QLatin1Char('"');
    return text;
}

}  // namespace

TpsXMLFactory::TpsXMLFactory(const QString& rootName, const QString& encoding)
    : m_document(std::make_unique<pugi::xml_document>())
{
    pugi::xml_node declaration = m_document->append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = encoding.toUtf8().constData();
    m_document->append_child(rootName.toUtf8().constData());
}

TpsXMLFactory::~TpsXMLFactory() = default;

void TpsXMLFactory::AddAttribute(const QString& name, const QVariant& value)
{
    pugi::xml_node root = m_document->document_element();
    const QByteArray key = name.toUtf8();
    pugi::xml_attribute attribute = root.attribute(key.constData());
    if (!attribute)
        attribute = root.append_attribute(key.constData());
    attribute = ValueText(value).toUtf8().constData();
}

QString TpsXMLFactory::GetXMLData() const
{
    // Written here rather than by the library's writer, which leaves ' and > bare in values:
    // every value of a parameter escapes all five reserved characters.
    const pugi::xml_node root = m_document->document_element();
    // The first child is the declaration, so its version and encoding pass through the same
    // escaping loop as the root's own attributes.
    return QStringLiteral("<?xml") + AttributesText(m_document->first_child()) + QStringLiteral("?><")
           + QString::fromUtf8(root.name()) + AttributesText(root) + QStringLiteral("/>");
}
