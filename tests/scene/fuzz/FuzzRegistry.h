#pragma once
// What the scene's fuzz targets share: the built registry, made once, with
// the message sink kept quiet (refused inputs are the expected case).

#include "core/MessageSink.h"
#include "scene/reflection/RTTIRegistry.h"

inline const CRTTIRegistry& FuzzRegistry()
{
    class CQuietSink : public IMessageSink
    {
    public:
        void OnMessage(const char*) override {}
    };
    static CQuietSink sink;
    static const CRTTIRegistry* registry = [] {
        SetMessageSink(&sink);
        auto* built = new CRTTIRegistry();
        built->Init();
        return built;
    }();
    return *registry;
}
