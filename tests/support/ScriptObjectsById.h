#pragma once
// A script stand-in for the level's objects as GetById answers them: objects
// 1 and 2, each with a template (position, orientation, private values) and
// Set/GetPrivateVal; any other id gives null.

inline constexpr const char* kScriptObjectsById = R"(
    class Obj {
        qm_Template = null; priv = null;
        constructor() { qm_Template = { Position = { X = 0, Y = 0, Z = 0 },
                                         Orientation = { X = 0, Y = 0, Z = 0, W = 1 }, Private = {} };
                        priv = {}; }
        function SetPrivateVal(name, value) { priv[name] <- value; }
        function GetPrivateVal(name) { return name in priv ? priv[name] : null; }
    }
    ::objects <- { [1] = Obj(), [2] = Obj() };
    function GetById(id) { return id in ::objects ? ::objects[id] : null; }
)";
