/*
 * Tests build a body in a fixed path: a shape is created and held, a description refers to it, and
 * Add creates the body, holds it and puts it in the world. Hold takes over the one reference the
 * caller got from Create, so a held object must not be released by the test as well. Steps then
 * drives the world with equal time steps.
 */
#pragma once
// A small scene for the kit's tests: a world with a fixed floor (its top at
// z = 0) and helpers that make boxes and balls. Every object is released
// when the scene goes.

#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"
#include "platform/physics/World.h"

#include <vector>

struct SKitScene
{
    kit::World* world;
    // Stays null in a scene made without a floor.
    kit::RigidBody* floor = nullptr;
    std::vector<kit::ReferencedObject*> held;

    explicit SKitScene(const kit::WorldDesc& desc = kit::WorldDesc(), bool withFloor = true)
        : world(kit::World::Create(desc))
    {
        if (withFloor)
        {
            kit::BodyDesc d;
            d.shape = Hold(kit::BoxShape::Create({50.0f, 50.0f, 0.5f}));
            // The half height is 0.5, so a centre at -0.5 puts the top at 0.
            d.position = {0.0f, 0.0f, -0.5f};
            d.motionType = kit::MOTION_FIXED;
            d.name = "floor";
            floor = Add(d);
        }
    }
    ~SKitScene()
    {
        // The world goes first, while what it refers to is still held; the rest follows newest
        // first, so bodies go before their shapes.
        world->RemoveReference();
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            (*it)->RemoveReference();
    }
    SKitScene(const SKitScene&) = delete;
    SKitScene& operator=(const SKitScene&) = delete;

    template <typename T>
    T* Hold(T* object)
    {
        held.push_back(object);
        return object;
    }
    kit::RigidBody* Make(const kit::BodyDesc& desc) { return Hold(kit::RigidBody::Create(desc)); }
    kit::RigidBody* Add(const kit::BodyDesc& desc, kit::Activation activation = kit::ACTIVATE)
    {
        kit::RigidBody* body = Make(desc);
        world->AddBody(*body, activation);
        return body;
    }
    kit::BodyDesc Box(const kit::Vector4& position, float half = 0.5f, uint32_t word = 0)
    {
        kit::BodyDesc d;
        d.shape = Hold(kit::BoxShape::Create({half, half, half}));
        d.position = position;
        d.filterWord = word;
        return d;
    }
    kit::BodyDesc Ball(const kit::Vector4& position, float radius = 0.5f)
    {
        kit::BodyDesc d;
        d.shape = Hold(kit::SphereShape::Create(radius));
        d.position = position;
        return d;
    }
    void Steps(int n, float h = 1.0f / 60.0f)
    {
        for (int i = 0; i < n; ++i)
            world->StepDeltaTime(h);
    }
};
