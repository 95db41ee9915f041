#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>

// What only the stage window knows of what it shows: its clock's text, the
// blink, the progress bar, a flash under way and the picture behind it. The
// remote state reads it through this interface, so the live show's layer
// needs no widget; the stage's side implements it one layer up.
class StageFeed : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QString clockText() const = 0;
    virtual bool isBlinking() const = 0;
    virtual double progress() const = 0;
    // A number of its own for each flash while it runs, 0 otherwise.
    virtual int messageFlash() const = 0;
    // Changes whenever the picture does; 0 for none.
    virtual qint64 backgroundKey() const = 0;
    virtual QPixmap stagePicture() const = 0;

signals:
    // Something the stage draws changed by itself or with the settings: a
    // flash's step, the blink, the picture, the look.
    void changed();
    // The clock's text moved on.
    void clockChanged();
};
