/*
 * Holds the translated labels, AI notices and section headings for nine languages, and looks them
 * up by language code or by section. The texts are written as positional rows, which make() turns
 * into ContentWords objects with headings keyed by section. sets() builds the whole table on first
 * use and keeps it, so the accessors hand out references to shared, constant entries. Two orders
 * tie the code together: the order of rows must match the indexes in the named accessors, and the
 * order of headings in a row must match BriefingSection::allCases().
 */
#include "KRInference/ContentWords.h"

#include <array>

namespace kr {

namespace {
// Plain input form for one language, filled by position in the table below. Since the fields are
// nearly all QString, two swapped texts still compile and simply show up under the wrong label.
struct Row {
    QString language, briefing, transcript, original, translation;
    // In each row the lead is repeated word for word as the opening sentence of its full notice,
    // for example "AI-generated content." in English. When one is reworded, the other has to
    // follow.
    QString briefingNoticeLead, briefingNotice, transcriptNoticeLead, transcriptNotice;
    // Headings in the order of BriefingSection::allCases(), one for each section. If a row gives
    // fewer than nine, the rest are null strings. These are still stored by make(), so heading()
    // would return an empty heading instead of falling back to English.
    std::array<QString, 9> sections;
};

// Copies the texts of a row and replaces heading positions with section keys, so later lookups no
// longer depend on the order.
ContentWords make(const Row& r) {
    // Also filled by position, so this list has to follow the member order of ContentWords. The
    // final empty braces leave the sections map empty for the loop below.
    ContentWords w{r.language,         r.briefing,
                   r.transcript,       r.original,
                   r.translation,      r.briefingNoticeLead,
                   r.briefingNotice,   r.transcriptNoticeLead,
                   r.transcriptNotice, {}};
    const auto cases = BriefingSection::allCases();
    // The loop runs over the cases and not over the array, so allCases() must not hold more than
    // nine entries. A tenth section needs a larger array in Row and one more heading in each
    // language, otherwise r.sections[i] reads past the end.
    for (size_t i = 0; i < cases.size(); ++i)
        w.sections[cases[i]] = r.sections[i];
    return w;
}

// Built once, on first use; the order is the order of all().
const std::vector<ContentWords>& sets() {
    // A static local is initialised once, even when several threads make the first call together,
    // and the lambda lets that initialisation run a loop. The vector is const and lives until the
    // program ends, so references to its elements stay valid after the accessors return.
    static const std::vector<ContentWords> value = [] {
        // The notices keep their exact characters: em dashes, the German en
        // dash, French typographic apostrophes and the narrow no-break spaces
        // before French colons.
        const Row rows[] = {
            // english
            {QStringLiteral("en"),
             QStringLiteral("Briefing"),
             QStringLiteral("Transcript"),
             QStringLiteral("Original"),
             QStringLiteral("Translation"),
             QStringLiteral("AI-generated content."),
             QStringLiteral("AI-generated content. This document was transcribed and its briefing "
                            "written by AI. Both are assistive drafts that may contain errors — "
                            "check them against the original recording before relying on them."),
             QStringLiteral("Automatic transcript produced by AI."),
             QStringLiteral(
                 "Automatic transcript produced by AI. It is an assistive draft that may contain "
                 "errors — check it against the original recording before relying on it."),
             {QStringLiteral("Summary"), QStringLiteral("Action Items"),
              QStringLiteral("Decisions"), QStringLiteral("Risks"), QStringLiteral("Key Concepts"),
              QStringLiteral("Examples"), QStringLiteral("Open Questions"),
              QStringLiteral("Key Points"), QStringLiteral("Notable Quotes")}},
            // zhHans
            {QStringLiteral("zh-Hans"),
             QStringLiteral("简报"),
             QStringLiteral("转写文本"),
             QStringLiteral("原文"),
             QStringLiteral("翻译"),
             QStringLiteral("AI 生成内容。"),
             QStringLiteral("AI 生成内容。本文档由 AI 转写，其简报由 AI "
                            "撰写。两者均为辅助性草稿，可能存在错误，使用前请对照原始录音核对。"),
             QStringLiteral("由 AI 自动生成的转写文本。"),
             QStringLiteral("由 AI "
                            "自动生成的转写文本。这是一份辅助性草稿，可能存在错误，使用前请对照原始"
                            "录音核对。"),
             {QStringLiteral("摘要"), QStringLiteral("待办事项"), QStringLiteral("决策"),
              QStringLiteral("风险"), QStringLiteral("核心概念"), QStringLiteral("示例"),
              QStringLiteral("待解决的问题"), QStringLiteral("要点"), QStringLiteral("精彩引述")}},
            // zhHant
            {QStringLiteral("zh-Hant"),
             QStringLiteral("簡報"),
             QStringLiteral("逐字稿"),
             QStringLiteral("原文"),
             QStringLiteral("翻譯"),
             QStringLiteral("AI 生成內容。"),
             QStringLiteral("AI 生成內容。本文件由 AI 轉錄，其簡報由 AI "
                            "撰寫。兩者皆為輔助性草稿，可能含有錯誤，使用前請對照原始錄音核對。"),
             QStringLiteral("由 AI 自動產生的逐字稿。"),
             QStringLiteral(
                 "由 AI "
                 "自動產生的逐字稿。這是一份輔助性草稿，可能含有錯誤，使用前請對照原始錄音核對。"),
             {QStringLiteral("摘要"), QStringLiteral("待辦事項"), QStringLiteral("決策"),
              QStringLiteral("風險"), QStringLiteral("核心概念"), QStringLiteral("範例"),
              QStringLiteral("待解決的問題"), QStringLiteral("重點"), QStringLiteral("精彩引述")}},
            // ja
            {QStringLiteral("ja"),
             QStringLiteral("ブリーフィング"),
             QStringLiteral("文字起こし"),
             QStringLiteral("原文"),
             QStringLiteral("翻訳"),
             QStringLiteral("AIが生成したコンテンツです。"),
             QStringLiteral(
                 "AIが生成したコンテンツです。この書類の文字起こしとブリーフィングは、いずれもAIが"
                 "作成したものです。どちらも誤りを含む可能性がある補助的な下書きです。内容を利用す"
                 "る前に、元の録音と照らし合わせて確認してください。"),
             QStringLiteral("AIによる自動文字起こしです。"),
             QStringLiteral("AIによる自動文字起こしです。誤りを含む可能性がある補助的な下書きです。"
                            "内容を利用する前に、元の録音と照らし合わせて確認してください。"),
             {QStringLiteral("要約"), QStringLiteral("アクションアイテム"),
              QStringLiteral("決定事項"), QStringLiteral("リスク"), QStringLiteral("重要な概念"),
              QStringLiteral("具体例"), QStringLiteral("未解決の質問"), QStringLiteral("要点"),
              QStringLiteral("注目の発言")}},
            // ko
            {QStringLiteral("ko"),
             QStringLiteral("브리핑"),
             QStringLiteral("녹취록"),
             QStringLiteral("원문"),
             QStringLiteral("번역"),
             QStringLiteral("AI가 생성한 콘텐츠입니다."),
             QStringLiteral("AI가 생성한 콘텐츠입니다. 이 문서는 AI가 전사했으며 브리핑도 AI가 "
                            "작성했습니다. 둘 다 오류가 있을 수 있는 보조용 초안이므로, 내용을 "
                            "활용하기 전에 원본 녹음과 대조하여 확인하세요."),
             QStringLiteral("AI가 생성한 자동 녹취록입니다."),
             QStringLiteral("AI가 생성한 자동 녹취록입니다. 오류가 있을 수 있는 보조용 초안이므로, "
                            "내용을 활용하기 전에 원본 녹음과 대조하여 확인하세요."),
             {QStringLiteral("요약"), QStringLiteral("실행 항목"), QStringLiteral("결정 사항"),
              QStringLiteral("위험 요소"), QStringLiteral("핵심 개념"), QStringLiteral("예시"),
              QStringLiteral("미해결 질문"), QStringLiteral("핵심 요점"),
              QStringLiteral("주목할 만한 발언")}},
            // de
            {QStringLiteral("de"),
             QStringLiteral("Briefing"),
             QStringLiteral("Transkript"),
             QStringLiteral("Original"),
             QStringLiteral("Übersetzung"),
             QStringLiteral("KI-generierter Inhalt."),
             QStringLiteral("KI-generierter Inhalt. Dieses Dokument wurde von einer KI "
                            "transkribiert und sein Briefing von einer KI verfasst. Beides sind "
                            "Entwürfe als Hilfestellung, die Fehler enthalten können – bitte mit "
                            "der Originalaufnahme abgleichen, bevor man sich darauf verlässt."),
             QStringLiteral("Automatisch von KI erstelltes Transkript."),
             QStringLiteral("Automatisch von KI erstelltes Transkript. Es ist ein Entwurf als "
                            "Hilfestellung, der Fehler enthalten kann – bitte mit der "
                            "Originalaufnahme abgleichen, bevor man sich darauf verlässt."),
             {QStringLiteral("Zusammenfassung"), QStringLiteral("Aufgaben"),
              QStringLiteral("Entscheidungen"), QStringLiteral("Risiken"),
              QStringLiteral("Kernkonzepte"), QStringLiteral("Beispiele"),
              QStringLiteral("Offene Fragen"), QStringLiteral("Kernpunkte"),
              QStringLiteral("Markante Zitate")}},
            // fr
            {QStringLiteral("fr"),
             QStringLiteral("Synthèse"),
             QStringLiteral("Transcription"),
             QStringLiteral("Original"),
             QStringLiteral("Traduction"),
             QStringLiteral("Contenu généré par l’IA."),
             QStringLiteral("Contenu généré par l’IA. Ce document a été transcrit par une IA, qui "
                            "en a aussi rédigé la synthèse. Toutes deux sont des ébauches "
                            "destinées à vous aider et peuvent contenir des erreurs : comparez-les "
                            "à l’enregistrement original avant de vous y fier."),
             QStringLiteral("Transcription automatique produite par l’IA."),
             QStringLiteral("Transcription automatique produite par l’IA. Il s’agit d’une ébauche "
                            "destinée à vous aider, qui peut contenir des erreurs : comparez-la à "
                            "l’enregistrement original avant de vous y fier."),
             {QStringLiteral("Résumé"), QStringLiteral("Actions à mener"),
              QStringLiteral("Décisions"), QStringLiteral("Risques"),
              QStringLiteral("Concepts clés"), QStringLiteral("Exemples"),
              QStringLiteral("Questions ouvertes"), QStringLiteral("Points clés"),
              QStringLiteral("Citations marquantes")}},
            // es
            {QStringLiteral("es"),
             QStringLiteral("Informe"),
             QStringLiteral("Transcripción"),
             QStringLiteral("Original"),
             QStringLiteral("Traducción"),
             QStringLiteral("Contenido generado por IA."),
             QStringLiteral(
                 "Contenido generado por IA. Una IA ha transcrito este documento y ha redactado su "
                 "informe. Ambos son borradores de apoyo que pueden contener errores: compruébalos "
                 "con la grabación original antes de basarte en ellos."),
             QStringLiteral("Transcripción automática generada por IA."),
             QStringLiteral(
                 "Transcripción automática generada por IA. Es un borrador de apoyo que puede "
                 "contener errores: compruébalo con la grabación original antes de basarte en él."),
             {QStringLiteral("Resumen"), QStringLiteral("Tareas pendientes"),
              QStringLiteral("Decisiones"), QStringLiteral("Riesgos"),
              QStringLiteral("Conceptos clave"), QStringLiteral("Ejemplos"),
              QStringLiteral("Cuestiones abiertas"), QStringLiteral("Puntos clave"),
              QStringLiteral("Citas destacadas")}},
            // ptBR
            {QStringLiteral("pt-BR"),
             QStringLiteral("Briefing"),
             QStringLiteral("Transcrição"),
             QStringLiteral("Original"),
             QStringLiteral("Tradução"),
             QStringLiteral("Conteúdo gerado por IA."),
             QStringLiteral("Conteúdo gerado por IA. Este documento foi transcrito e seu briefing "
                            "foi redigido por IA. Ambos são rascunhos de apoio que podem conter "
                            "erros — confira-os com a gravação original antes de confiar neles."),
             QStringLiteral("Transcrição automática gerada por IA."),
             QStringLiteral(
                 "Transcrição automática gerada por IA. É um rascunho de apoio que pode conter "
                 "erros — confira-o com a gravação original antes de confiar nele."),
             {QStringLiteral("Resumo"), QStringLiteral("Tarefas pendentes"),
              QStringLiteral("Decisões"), QStringLiteral("Riscos"),
              QStringLiteral("Conceitos-chave"), QStringLiteral("Exemplos"),
              QStringLiteral("Questões em aberto"), QStringLiteral("Pontos principais"),
              QStringLiteral("Citações em destaque")}},
        };
        std::vector<ContentWords> out;
        // Keeps the order of the rows: row 0, English, becomes element 0, and row 8, Brazilian
        // Portuguese, becomes element 8. The accessors below count on exactly this.
        for (const Row& r : rows)
            out.push_back(make(r));
        return out;
    }();
    return value;
}
} // namespace

// Gives the entries in table order, with English first, by reference and without a copy.
const std::vector<ContentWords>& ContentWords::all() {
    return sets();
}
// English doubles as the fallback for in() and heading(), so this row has to stay first. This
// accessor and those after it use fixed indexes. A row inserted between Korean and German, for
// instance, would make de() return the new language and shift each later accessor by one. Adding a
// language at the end leaves the existing indexes alone.
const ContentWords& ContentWords::english() {
    return sets()[0];
}
const ContentWords& ContentWords::zhHans() {
    return sets()[1];
}
// Simplified and Traditional Chinese are separate entries with their own wording, "zh-Hans" at
// index 1 and "zh-Hant" at index 2. A bare "zh" matches neither in in().
const ContentWords& ContentWords::zhHant() {
    return sets()[2];
}
const ContentWords& ContentWords::ja() {
    return sets()[3];
}
const ContentWords& ContentWords::ko() {
    return sets()[4];
}
const ContentWords& ContentWords::de() {
    return sets()[5];
}
const ContentWords& ContentWords::fr() {
    return sets()[6];
}
const ContentWords& ContentWords::es() {
    return sets()[7];
}
// The last index in use. The language code stored in this row is "pt-BR", with the hyphen, and
// that is the form in() expects.
const ContentWords& ContentWords::ptBR() {
    return sets()[8];
}

// Finds the entry whose language code equals the given text. The comparison is exact and
// case-sensitive, with no step from a regional code to its base language: "de" gives German, but
// "de-AT" and "DE" both give English. A caller that holds a full locale name has to reduce it to
// one of the table's codes first.
const ContentWords& ContentWords::in(const QString& code) {
    for (const ContentWords& w : sets()) {
        if (w.language == code)
            return w;
    }
    // Unknown and empty codes end here, so the caller gets a usable entry in each case. To learn
    // whether the language was really found, compare the language field of the result with the
    // code.
    return english();
}

// Looks in three places: the headings of this entry, then the English ones, then the title built
// into the section. For entries made by make(), the first lookup succeeds for each section in
// allCases(). The later steps serve an object whose map lacks the section. find() is used because
// the method is const and operator[] would insert missing keys.
QString ContentWords::heading(BriefingSection section) const {
    if (auto it = sections.find(section); it != sections.end())
        return it->second;
    const auto& fallback = english().sections;
    if (auto it = fallback.find(section); it != fallback.end())
        return it->second;
    // Last resort when even the English map has no entry. The title comes from BriefingSection
    // itself, so it is English whatever the language of this object.
    return section.title();
}

} // namespace kr
