#pragma once

#include <QString>

// Text from outside the program (a sender on the network, a file, the
// store) made fit to show. A title, a speaker or a stage message is one
// line: a line or paragraph break in it becomes a space (a message is
// wrapped by its layout, never by its sender). Control characters show as
// boxes and are dropped, a tab is a space. Bidirectional overrides,
// embeddings and isolates are removed, so the text's own letters decide its
// direction and "KEYNOTE 10:00" never reads backwards; the plain marks
// (LRM, RLM, ALM) stay. Cleaning never makes a text longer, so a limit
// checked on the text as sent still holds.
class DisplayText final
{
public:
    // A title, a name or a stage message: one line.
    static QString oneLine(const QString &text);
    // Notes for the crew: as oneLine, but each line break kept as '\n'.
    static QString withBreaks(const QString &text);
    // `text` as rich text that shows every character of it as written, for
    // the places that take either and guess which (tool tips): Qt shows a
    // text as plain only if it looks like no markup, and then an escaped
    // "&amp;" would show as typed.
    static QString asRichText(const QString &text);
};
