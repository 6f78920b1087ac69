// The level's proxy from its description, once the level stands:
//
// "Proxy" = { Asset, Mesh, Rig, Attachment, Position = [x, y, z] }: a
//   physics system controller of the asset and mesh standing at the
//   position, given an animated skeleton of the rig (the sample prop's):
//   the engine makes the proxy entity that stands for that skeleton, under
//   whose node the skeleton's attachments hang. Where the proxy holds the
//   named attachment is printed and counted into the report's line
//   "proxy: N made, ATTACHMENT at z Z".
//
// The controller (and with it the proxy) goes with the level. Its id is
// q_LevelProxy.Id, apart from the physics script's. A bad description is
// printed and makes nothing.

if (!("q_LevelProxy" in getroottable()))
{
q_LevelProxy <- {
    Id = 200200
    Controller = null

    Release = function()
    {
        if (Controller != null)
            ::CPhysicsSystemController.DetachFromWorld(Controller)
        Controller = null
    }

    Make = function(description)
    {
        local p = ("Position" in description) ? description.Position : null
        if (!("Asset" in description) || !("Mesh" in description) || !("Rig" in description) ||
            !("Attachment" in description) || typeof p != "array" || p.len() != 3)
        {
            print("level proxy: it needs an Asset, a Mesh, a Rig, an Attachment and a Position of three numbers\n")
            return
        }
        local position = ::CPPVec(p[0], p[1], p[2])
        local controller = ::CPhysicsSystemController(Id)
        // Collision groups 16 / 32, no mass scaling, a fixed object.
        controller.InitializePhysicSystem(description.Asset, description.Mesh, position, ::CPPQuat(), 16, 32, 1.0,
                                          0, 0, "", false, true)
        if (controller.IsDead())
        {
            print("level proxy: " + description.Asset + " with " + description.Mesh + " makes no object\n")
            return
        }
        ::CPhysicsSystemController.AttachToWorld(controller)
        Controller = controller
        controller.CreateSkeleton({}, description.Rig, position, ::CPPQuat(), false, false)
        if (::CEntity.IsNull(controller.GetRootEntity()))
        {
            print("level proxy: " + description.Rig + " gives no skeleton\n")
            return
        }
        local at = controller.GetAttachmentPosition(description.Attachment)
        print("level proxy: entity " + controller.GetRootEntity().GetId() + " stands for " + description.Rig +
              ", its " + description.Attachment + " at " + at.X + ", " + at.Y + ", " + at.Z + "\n")
        ::q_LevelReport.Set("proxy", "1 made, " + description.Attachment + " at z " + format("%.2f", at.Z))
    }
}

q_Level.OnRelease.append(function() { ::q_LevelProxy.Release() })
}

function MakeLevelProxy(level)
{
    q_LevelProxy.Release()
    if ("Proxy" in level && typeof level.Proxy == "table")
        q_LevelProxy.Make(level.Proxy)
}
