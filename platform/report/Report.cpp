/*
 * Holds each band and element in a unique_ptr, so a reference returned by add stays valid as later
 * adds grow the vectors. Name lookups scan in insertion order and return the first match or null.
 * makeFont gives every report font the same settings.
 */
#include "platform/report/Report.h"

#include <mutex>

namespace yvo::report {

Element& Band::add(Element element) {
    elements.push_back(std::make_unique<Element>(std::move(element)));
    return *elements.back();
}

Element* Band::element(QStringView elementName) const {
    for (const auto& element : elements)
        if (element->name == elementName)
            return element.get();
    return nullptr;
}

Report::Report(QString name) : font(makeFont(10)), m_name(std::move(name)) {}

Report::~Report() = default;

Band& Report::addBand(Band band) {
    m_bands.push_back(std::make_unique<Band>(std::move(band)));
    return *m_bands.back();
}

// With duplicate names, the earliest band wins.
Band* Report::band(QStringView bandName) const {
    for (const auto& band : m_bands)
        if (band->name == bandName)
            return band.get();
    return nullptr;
}

// Bands are searched in their order, so an element name in two bands resolves to the first band's
// element.
Element* Report::element(QStringView elementName) const {
    for (const auto& band : m_bands)
        if (Element* found = band->element(elementName))
            return found;
    return nullptr;
}

Band* Report::firstBand(BandKind kind) const {
    for (const auto& band : m_bands)
        if (band->kind == kind)
            return band.get();
    return nullptr;
}

QFont Report::makeFont(double pointSize, bool bold, const QString& family) {
    static std::once_flag substituted;
    // The substitution list is process-wide, so it is registered once, even when several threads
    // make fonts.
    std::call_once(substituted, [] {
        QFont::insertSubstitutions(QStringLiteral("Arial"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    });
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Without kerning, a text's width does not depend on its neighbouring letter pairs.
    font.setKerning(false);
    return font;
}

} // namespace yvo::report
