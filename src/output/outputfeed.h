/*
 * Declares the adapter that lets code knowing only StageFeed read the output window.
 */
#pragma once

#include "stagefeed.h"

class OutputWindow;

// The output window's readouts for the remote state.
class OutputFeed final : public StageFeed
{
    Q_OBJECT

public:
    OutputFeed(const OutputWindow *output, QObject *parent);

    QString clockText() const override;
    bool isBlinking() const override;
    double progress() const override;
    int messageFlash() const override;
    qint64 backgroundKey() const override;
    QPixmap stagePicture() const override;

private:
    // Not owned, and read without a null check by every getter.
    const OutputWindow *output;
};
