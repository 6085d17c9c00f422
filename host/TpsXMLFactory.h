#pragma once

#include <QString>
#include <QVariant>
#include <memory>

namespace pugi { class xml_document; class xml_node; }

// Builds the text of one XML element (kept in a pugixml document) with attributes in the order added, under a declaration
// naming `encoding`. The text stays Unicode: the declaration is a label for the reader.
class TpsXMLFactory {
public:
    TpsXMLFactory(const QString& rootName, const QString& encoding);
    ~TpsXMLFactory();
    TpsXMLFactory(const TpsXMLFactory&) = delete;
    TpsXMLFactory& operator=(const TpsXMLFactory&) = delete;

    // Adding a name again replaces its value and keeps its first place.
    void AddAttribute(const QString& name, const QVariant& value);
    // <?xml version="1.0" encoding="GBK"?><Root A="1" B="x"/>; values escaped (&<>"').
    QString GetXMLData() const;

private:
    std::unique_ptr<pugi::xml_document> m_document;
};
