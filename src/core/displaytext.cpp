#include "displaytext.h"

namespace {

enum class Kind { Keep, Space, Break, Drop };

Kind kindOf(char16_t c)
{
    switch (c) {
    case u'\t':
        return Kind::Space;
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return Kind::Break;
    default:
        break;
    }
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const bool directional = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    return control || directional ? Kind::Drop : Kind::Keep;
}

bool needsWork(const QString &text)
{
    for (const QChar c : text) {
        if (kindOf(c.unicode()) != Kind::Keep)
            return true;
    }
    return false;
}

// With `keepBreaks` each break is a '\n' ("\r\n" one of them); without, a
// run of breaks is one space.
QString cleaned(const QString &text, bool keepBreaks)
{
    // Most text has nothing to clean: the same string, no copy.
    if (!needsWork(text))
        return text;
    QString out;
    out.reserve(text.size());
    bool afterBreak = false;
    char16_t previous = 0;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (kindOf(c)) {
        case Kind::Keep:
            out.append(qc);
            afterBreak = false;
            break;
        case Kind::Space:
            out.append(u' ');
            afterBreak = false;
            break;
        case Kind::Break:
            if (keepBreaks && !(c == u'\n' && previous == u'\r'))
                out.append(u'\n');
            else if (!keepBreaks && !afterBreak)
                out.append(u' ');
            afterBreak = true;
            break;
        case Kind::Drop:
            break;
        }
        previous = c;
    }
    return out;
}

} // namespace

QString DisplayText::oneLine(const QString &text)
{
    return cleaned(text, false);
}

QString DisplayText::withBreaks(const QString &text)
{
    return cleaned(text, true);
}

QString DisplayText::asRichText(const QString &text)
{
    // <qt> makes it rich text whatever follows; every '<', '>' and '&' of
    // the text is escaped, so none of it is markup.
    QString escaped = withBreaks(text).toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return QLatin1String("<qt>") + escaped + QLatin1String("</qt>");
}
