#pragma once
// The wings kind: animation sets that follow the parent's speed, without
// set-to-set transitions, custom slot or saved state of their own.
//
// Threads: the thread that updates agents and runs scripts.

#include "animation/controllers/ParentFollowingBlendTreeController.h"

class CWingsBlendTreeControllerDefinition : public CParentFollowingBlendTreeControllerDefinition
{
public:
    using CParentFollowingBlendTreeControllerDefinition::CParentFollowingBlendTreeControllerDefinition;
};

class CWingsBlendTreeController : public CParentFollowingBlendTreeController
{
public:
    using CParentFollowingBlendTreeController::CParentFollowingBlendTreeController;
};
