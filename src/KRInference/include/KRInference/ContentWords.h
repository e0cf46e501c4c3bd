#pragma once

#include "KRInference/BriefingSection.h"

#include <QString>
#include <map>
#include <vector>

namespace kr {

// The words the system writes into documents and briefings in the interface
// language: headings, the AI notices and the heading of every briefing section.
struct ContentWords {
    QString language;
    QString briefing;
    QString transcript;
    QString original;
    QString translation;
    QString briefingNoticeLead;
    QString briefingNotice; // begins with briefingNoticeLead
    QString transcriptNoticeLead;
    QString transcriptNotice; // begins with transcriptNoticeLead
    std::map<BriefingSection::Case, QString> sections;

    static const std::vector<ContentWords>& all();
    static const ContentWords& english();
    static const ContentWords& zhHans();
    static const ContentWords& zhHant();
    static const ContentWords& ja();
    static const ContentWords& ko();
    static const ContentWords& de();
    static const ContentWords& fr();
    static const ContentWords& es();
    static const ContentWords& ptBR();

    // The set whose language equals code exactly (case and separator included);
    // English for any other code.
    static const ContentWords& in(const QString& code);

    QString heading(BriefingSection section) const;

    friend bool operator==(const ContentWords&, const ContentWords&) = default;
};

} // namespace kr
