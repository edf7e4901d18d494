#include "Find.h"

#include <algorithm>

namespace report {

QString FoldForSearch(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        out += c;
    }
    return out.toCaseFolded();
}

std::optional<TTextMatch> FindText(const TPageSource &pages, const QString &needle, int fromPage, int afterIndex)
{
    const QString wanted = FoldForSearch(needle.trimmed());
    const int count = pages.PageCount();
    if (wanted.isEmpty() || count < 1)
        return std::nullopt;
    fromPage = std::clamp(fromPage, 1, count);
    // One round through every page, the starting page twice: after the start, and before it.
    for (int step = 0; step <= count; ++step) {
        const int page = (fromPage - 1 + step) % count + 1;
        const std::vector<TPageText> texts = pages.PageTexts(page);
        const int first = step == 0 ? afterIndex + 1 : 0;
        const int last = step == count ? std::min<int>(afterIndex + 1, int(texts.size())) : int(texts.size());
        for (int i = std::max(0, first); i < last; ++i)
            if (FoldForSearch(texts[size_t(i)].Text).contains(wanted))
                return TTextMatch{page, i, texts[size_t(i)].Box, texts[size_t(i)].Text, texts[size_t(i)].Font,
                                  texts[size_t(i)].Alignment};
    }
    return std::nullopt;
}

} // namespace report
