/*
 * Makes a new MediaCueSound for each call, owned by the given parent.
 */
#include "mediacuesoundplugin.h"

#include "mediacuesound.h"

CueSound *MediaCueSoundPlugin::createCueSound(QObject *parent)
{
    return new MediaCueSound(parent);
}
