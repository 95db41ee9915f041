#pragma once

#include <QtPlugin>

class CueSound;
class QObject;

// What the sound module's root object offers: cue sounds, each a QObject
// owned by `parent`.
class CueSoundFactory
{
public:
    virtual ~CueSoundFactory() = default;
    virtual CueSound *createCueSound(QObject *parent) = 0;
};

#define CueSoundFactory_iid "org.quillmark.Tessarin.CueSoundFactory/1"
Q_DECLARE_INTERFACE(CueSoundFactory, CueSoundFactory_iid)
