#pragma once

#include <QString>
#include <QTextDocument>

// What a label that guesses its text's format (as a tool tip's does) shows
// of `text`: the characters of the document Qt makes of rich text (an image
// in it reads as U+FFFC), or the text itself.
inline QString shownText(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}
