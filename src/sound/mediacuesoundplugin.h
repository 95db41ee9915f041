/*
 * Exposes the cue sound factory to Qt's plugin loader through its interface id and metadata.
 */
#pragma once

#include "cuesoundfactory.h"

#include <QObject>

// The sound module's root object.
class MediaCueSoundPlugin final : public QObject, public CueSoundFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID CueSoundFactory_iid)
    Q_INTERFACES(CueSoundFactory)

public:
    CueSound *createCueSound(QObject *parent) override;
};
