#pragma once

// CAnimatixObject: one node of a 2D animation tree (a rectangle showing a
// sprite, a text or a video frame, driven over its own timeline by keyed
// curves, its tracks). A node owns its children and holds a counted link to
// its parent, so a tree is a reference cycle: whoever drops a tree calls
// Clear on its root first. Every played tree is a deep copy (CopyFrom) of the
// manager's cached parse of its file, which is never changed.
//
// Threads: a tree is used by one thread at a time (the main thread, or the
// loading thread while the main thread only draws the loading screen). The
// reference counts change under the process-wide handle lock and the uid
// counter is atomic, because both threads load and copy trees from the same
// cached prototypes.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "animatix/AnimatixAtlas.h"
#include "animatix/AnimatixKeywords.h"
#include "animatix/AnimatixProperties.inc"
#include "core/Ptr.h"
#include "core/RefCountedObject.h"
#include "core/String.h"
#include "core/UniString.h"
#include "core/Vec2.h"
#include "core/curves/Curve2D.h"
#include "filesystem/FileDataSimpleXMLNode.h"
#include "script/api/ScriptAnimatixObject.h"

class CTextureRes;
class CAnimatixObject;
class CUIWindow;

// The interned words the object compares by identity (the texts of the
// 2D animation's lists, AnimatixKeywords.h).
struct SAnimatixWords
{
    String middle{AnimatixValueWords.GetText(EAnimatixValueWord::Middle)};
    String center{AnimatixValueWords.GetText(EAnimatixValueWord::Center)};
    String generic{"generic"};
    String texture{AnimatixPropertyNames.GetText(EAnimatixPropertyName::Texture)};
    String size_x{AnimatixPropertyNames.GetText(EAnimatixPropertyName::SizeX)};
    String size_y{AnimatixPropertyNames.GetText(EAnimatixPropertyName::SizeY)};
    String left{AnimatixValueWords.GetText(EAnimatixValueWord::Left)};
    String right{AnimatixValueWords.GetText(EAnimatixValueWord::Right)};
    String top{AnimatixValueWords.GetText(EAnimatixValueWord::Top)};
    String bottom{AnimatixValueWords.GetText(EAnimatixValueWord::Bottom)};
    String x{AnimatixValueWords.GetText(EAnimatixValueWord::KeepX)};
    String y{AnimatixValueWords.GetText(EAnimatixValueWord::KeepY)};
    String x_mask{AnimatixValueWords.GetText(EAnimatixValueWord::KeepXMask)};
    String y_mask{AnimatixValueWords.GetText(EAnimatixValueWord::KeepYMask)};
    String sequence{AnimatixValueWords.GetText(EAnimatixValueWord::Sequence)};
    String child_finished{AnimatixEventNames.GetText(EAnimatixEventName::ChildFinished)};
    // The object events of the plays' input.
    String key_down{AnimatixEventNames.GetText(EAnimatixEventName::KeyDown)};
    String key_up{AnimatixEventNames.GetText(EAnimatixEventName::KeyUp)};
    String mouse_moved{AnimatixEventNames.GetText(EAnimatixEventName::MouseMoved)};
    String mouse_down{AnimatixEventNames.GetText(EAnimatixEventName::MouseDown)};
    String mouse_up{AnimatixEventNames.GetText(EAnimatixEventName::MouseUp)};
    String mouse_right_down{AnimatixEventNames.GetText(EAnimatixEventName::MouseRightDown)};
    String mouse_right_up{AnimatixEventNames.GetText(EAnimatixEventName::MouseRightUp)};
    String mouse_hover_in{AnimatixEventNames.GetText(EAnimatixEventName::MouseHoverIn)};
    String mouse_hover_out{AnimatixEventNames.GetText(EAnimatixEventName::MouseHoverOut)};
};
// Inline: an update asks for the words several times per object, and a
// call to reach an initialised local would cost more than the check.
inline const SAnimatixWords& AnimatixWords()
{
    static const SAnimatixWords words;
    return words;
}

// The name without any ".aix", then "_k.aix"; k 0 gives the name itself
// (the variants of a random pool).
String AnimatixVariantName(const String& name, int32_t k);
String AnimatixWithoutAix(const String& name);

// The text reduced to its file title: after the last "/" (else after the
// last "\"), cut before its last "." when it has one.
String AnimatixFileTitle(const String& text);

class CAnimatixObject : public CRefCountedObject, public IScriptAnimatixObject
{
public:
    using Handle = Ptr<CAnimatixObject>;
    using Track = Ptr<CCurve2D, PtrGuardianMultiThreadsUnsafe>;
    using ObjectSet = std::vector<CAnimatixObject*>;

    // One screen vertex: position in pixels, texture and mask coordinates.
    struct SVertex
    {
        float x = 0.0f, y = 0.0f, u = 0.0f, v = 0.0f, maskU = 0.0f, maskV = 0.0f;
    };

    // One texture binding of the state: a sprite (atlas entry key or texture
    // path), or the renderer's dynamic-content texture for text and video.
    // A copy never holds a reference of its own (holdsReference is cleared),
    // so only the slot that bound a texture gives it back.
    struct CTextureSlot
    {
        String name;
        CTextureRes* texture = nullptr;
        // The name the texture was bound for; a change of name re-binds.
        String resolvedName;
        // Texels of the bound picture; (0, 0) when nothing is bound.
        Vec2 size;
        Vec2 uvMin{0.0f, 0.0f};
        Vec2 uvMax{1.0f, 1.0f};
        const CAnimatixAtlas::CAtlasEntry* entry = nullptr;
        bool holdsReference = false;

        CTextureSlot() = default;
        CTextureSlot(const CTextureSlot& other) { *this = other; }
        CTextureSlot& operator=(const CTextureSlot& other);
        ~CTextureSlot() { ReleaseTexture(); }
        // Gives back the reference the slot holds; texture becomes null.
        void ReleaseTexture();
        // No texture, no resolved name, no entry, size (0, 0).
        void Empty();
    };

    // The evaluated per-frame state of one object (the update fills it).
    // The player keeps one per play as the root's canvas (isCanvas set).
    struct CState
    {
        float rotation = 0.0f;
        bool isCanvas = false;
        int32_t lastLoopCount = -1;
        float randomStartOffset = -1.0f;
        float timeOffset = 0.0f;
        bool enabled = true;
        int32_t chosenChildUid = -1;
        // Makes this state a canvas covering the screen rectangle around
        // centre (pixels, y up): its outline is that rectangle, so trees
        // clipped to the canvas are drawn inside it.
        void SetCanvasRectangle(const Vec2& centre, const Vec2& rectangleSize);

        // Centre and size of the screen rectangle, pixels, y up.
        Vec2 position;
        Vec2 size;
        float sinRotation = 0.0f, cosRotation = 1.0f;
        Vec2 scale{1.0f, 1.0f};
        float alpha = 1.0f;
        // 0xAARRGGBB.
        uint32_t color = 0xFFFFFFFFu;
        float intensity = 1.0f;
        float specularIntensity = 0.0f, specularPower = 10.0f;
        CTextureSlot spriteSlot, maskSlot, refractionSlot, normalSlot;
        // In a canvas only: the root's sprite_base_mask.
        CTextureSlot baseMaskSlot;
        bool alphaTestEnabled = false;
        float alphaTestRef = 0.0f;
        // The clipped outline polygon; in a canvas the canvas polygon.
        std::vector<SVertex> outline;
        float depth = 0.0f;
        bool depthBorder = false;
        Handle externalObject;
        String externalName;
        // In a canvas: clip every object of the tree to its outline.
        bool clipToCanvas = false;
        bool finished = false;
        bool sound0Played = false, sound1Played = false;
        // In a canvas: the post-process values the tree asks for.
        bool postProcessEnabled = false;
        Vec2 chromaticAberration;
        float distortionPosition = 0.0f, distortionHeight = 0.0f;
        float distortionAmplitude = 0.0f;
        float distortionAnimationSpeed = 1.0f, distortionFrequency = 1.0f;
        uint32_t desaturationColor = 0xFFFFFFFFu;
        float desaturationStrength = 1.0f;
        // ---- The text and its layout cache (AnimatixObject_text.cpp)
        UniString text;
        UniString layoutText;
        // Built, tags removed, lines broken: what the font draws.
        UniString displayText;
        // One attribute per unit of displayText; empty when it has no tags.
        std::vector<uint32_t> charAttributes;
        String layoutFont;
        bool layoutBorder = false;
        String sizedFont;
        float textScale = 1.0f;
        int32_t layoutAlign = 0;
        float layoutFontSize = 0.0f;
        // Left u, top v, right u, bottom v inside the dynamic-content texture.
        float textRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        int32_t lineCount = 0;
        float layoutGapMult = 1.0f;
        bool layoutAutoSplit = false, layoutFromParent = false;
        float layoutWidth = 0.0f;
        // Grows by one per layout; -1 = never laid out.
        int32_t textVersion = -1;
        bool hasButtonIcons = false;
        int32_t smallBreakMode = 0;
        // ---- The video instance
        String videoFile;
        int32_t videoId = 0;
        uint32_t boundsFrame = 0xFFFFFFFFu;
        float boundsMinX = 99999.9f, boundsMinY = 99999.9f, boundsMaxX = -99999.9f, boundsMaxY = -99999.9f;
        String atlasName;
        String atlasLanguage;
        // A root's gathering dropped items once and said so.
        bool overflowReported = false;

        // Back to the constructed values; the external animation is cleared
        // and released, the slots give their textures back.
        void Clear();
    };

    CAnimatixObject();
    explicit CAnimatixObject(const String& id);
    ~CAnimatixObject() override;
    CAnimatixObject(const CAnimatixObject&) = delete;
    CAnimatixObject& operator=(const CAnimatixObject&) = delete;

    // ---- CRefCountedObject
    // Lets go of everything that keeps objects alive: the state (and its
    // external animation), every child (cleared first), the parent, the
    // tracks and the atlas.
    void Clear() override;
    const char* GetClassName() const override { return "CAnimatixObject"; }

    // The property members their constructed values (tracks and atlas null).
    void SetDefaults();

    // ---- Files (AnimatixObject_read.cpp, AnimatixObject_write.cpp)
    // Fills a freshly made object from an "object" element and its subtree;
    // false at the first element that is not "curve" or "object", a curve id
    // that names no track, a curve the curve reader refuses or a failing
    // child (the object is then partly filled and is to be dropped); why
    // (when given) then says which.
    bool ReadXml(const CFileDataSimpleXMLNode::Handle& node, const String& fileName, std::string* why = nullptr);
    // The deepest tree a file may hold, in levels of objects.
    static constexpr uint32_t kMaxDepth = 64;
    // The "object" element of the tree.
    CFileDataSimpleXMLNode::Handle WriteXml() const;
    // The whole file text of the tree: the XML declaration, then WriteXml's
    // element indented.
    std::string WriteText() const;
    // Writes the tree to path; an existing file there becomes path +
    // ".backup" (replacing an older backup). False when nothing was written.
    bool SaveToFile(const String& path) const;
    // A deep copy of the manager's cached parse of path; false (the object
    // unchanged) when the manager has none or cannot read it.
    bool LoadFromFile(const String& path);

    // ---- The tree
    // Deep copy of other's properties, tracks and children (the children
    // get new uids); uid, parent, state, atlas, window, times and the pause
    // are not copied.
    void CopyFrom(const CAnimatixObject& other);
    Handle Clone() const;
    // child gets the next uid (and the id "#uid" when it has none), this
    // object as parent and the next order.
    void AddChild(const Handle& child);
    // Depth first: the object, its children in uid order, then its external
    // animation; with onlyActive an invisible object hides its subtree.
    Handle FindChild(const String& id, bool onlyActive);
    // Appends every visible object under the point (pixels, y up; edges
    // inclusive) of this tree and of the external animations to set, once.
    void CollectObjectsAt(const Vec2& point, ObjectSet& set);
    Vec2 GetCenter();
    Vec2 GetSize();
    float GetTimelineStart() const;
    float GetTimelineLength() const;
    // "texture" sets the sprite to value unchanged; "size_x" and "size_y"
    // the base size read as a number. False for any other name.
    bool SetProperty(const String& name, const String& value);
    bool IsEqual(const CAnimatixObject& other) const;

    // ---- Playing
    void RewindTimeline(bool full);
    // The depth the tree is drawn at with stereo 3D: 0 without a camera or
    // with stereo off; else the distance from the camera's convergence
    // point to the first level geometry or creature along the view, up to
    // 10 from the camera (10 when nothing is hit).
    void UpdateStereoDistanceFromCrosshair();
    // Drops the canvas the tree was last updated under from every object
    // (children and external animations too): the tree is then drawn as it
    // stands, with no link to a canvas that may be gone.
    void DetachPlayContext();
    // The video commands to the manager's video service; recursive reaches
    // every child.
    void StopVideo(bool recursive);
    void PauseVideo(bool pause, bool recursive);
    void SeekVideo(float time, bool recursive);
    // Loads, replaces or drops the external animation as its name, pool
    // and repeat flag ask (once per new loop with repeat).
    void UpdateExternalAnimatix();

    // ---- The per-frame update (AnimatixObject_update.cpp, _shape.cpp,
    // _slots.cpp). Evaluates the object at time (a root: the tree time; a
    // child: the parent's local time minus the parent's start) under
    // parentState (the parent's state; the canvas for a root) and then its
    // external animation and children. atlas is the one the parent hands
    // down (a root: empty). With holdVideo a paused video is not resumed.
    // True when the object is to be drawn this frame; false when it is
    // hidden, left out, before its start or past its end.
    bool Update(bool holdVideo, float time, CState& parentState, const Ptr<CAnimatixAtlas>& atlas);
    // Binds one slot of the state when its name changed (main slot: text,
    // video or sprite). uvTransform gets the atlas entry whose rectangle
    // transforms the slot's UVs, or null.
    void ResolveTextureSlot(CTextureSlot& slot, const Ptr<CAnimatixAtlas>& atlas, bool takeUv, bool mainSlot,
                            const CAnimatixAtlas::CAtlasEntry*& uvTransform);
    // The object without parent above this one (this object itself for a root).
    CAnimatixObject* GetRoot();
    // The texture of atlasObject; null without an atlas.
    CTextureRes* GetAtlasTexture() const;
    // The base-mask slot of playContext when it names a mask; null without a
    // play context or with an empty slot name.
    const CTextureSlot* GetBaseMask() const;
    // A delay of a sound: a negative one is a fraction of the object's own
    // length (0 for a root).
    float ResolveSoundDelay(float delta) const;
    // atlas, with "_" + the language (lower case) before every ".tai" and
    // ".hat" when atlas_localised is set and the language is not the default.
    String GetLocalisedAtlasName() const;
    // Puts the object back at its parent's present moment, with the delta
    // (negative: a fraction of the parent's length), the speed as a factor
    // of the loaded length and the direction; the subtree restarts and a
    // child is evaluated at once.
    void ForceStartComplex(float delta, float speed, bool reversed) override;
    void ForceStart() override { ForceStartComplex(0.0f, 1.0f, false); }
    void ForceStartWithDelta(float delta) override { ForceStartComplex(delta, 1.0f, false); }
    void ForceStartReversed(float speed) override { ForceStartComplex(0.0f, speed, true); }
    // Hides the object until a ForceStart shows it again.
    void ForceStop() override { visible = false; }
    // A new external animation name; a child is evaluated at once (which
    // loads it).
    void SetAnimName(const char* name) override;
    // The object, its external objects and its children back at their loaded
    // start, direction, visibility and speed-scaled times.
    void RestartSubtree(float speed);

    // ---- Text (AnimatixObject_text.cpp)
    // text := the argument block cut out of t (the first "%[[" ... "]]%";
    // no end leaves t as it is), when that differs.
    void SetPlainText(const UniString& t);
    // text := format built, block markers dropped, "%1".."%3" replaced by the
    // arguments built (at most three are used).
    void PrintfText(const UniString& format, const std::vector<UniString>& arguments);

    // ---- Walks for the manager
    // Adds the texture names the tree uses to set (an object with an atlas
    // adds only the atlas texture and stops there).
    void CollectUsedTextures(std::vector<String>& set);
    // Loads the tree's sound events and external animation files early.
    void PreloadSounds();

    // ---- IScriptAnimatixObject
    IScriptAnimatixObject* FindItem(const char* name) override;
    IScriptAnimatixObject* FindItemVisible(const char* name) override;
    IScriptAnimatixObject* CreateItem(const char* name) override;
    bool DeleteChild(IScriptAnimatixObject* child) override;
    void DeleteChildren() override;
    String GetFullName() override;
    IScriptAnimatixObject* GetParent(int32_t n) override;
    String GetParentName(int32_t n) override;
    void SetPaused(bool paused) override;
    void SetStartDelta(float delta) override { timelineStartOriginal = delta; }
    void SetDeltaLength(float length) override { timelineLengthOriginal = length; }
    bool IsFinal() override;
    float GetDelta() override { return localTime - GetTimelineStart(); }
    bool IsReversed() override { return reversed; }
    bool IsVisible() override;
    void SetVisible(bool on) override { visible = on; }
    void SetVisibleOriginal(bool on) override { visibleOriginal = on; }
    void SetColorFromParent(bool on) override { color_from_parent = on; }
    bool IsHovered() override;
    float SizeX() override { return base_size.x; }
    float SizeY() override { return base_size.y; }
    void SetSize(float width, float height) override { base_size = Vec2(width, height); }
    void SetScale(float value) override;
    void SetScaleXY(float x, float y) override;
    void SetStartColor(int32_t value) override { startColor = uint32_t(value); }
    void SetEndColor(int32_t value) override { endColor = uint32_t(value); }
    uint32_t GetStartColor() override { return startColor; }
    uint32_t GetEndColor() override { return endColor; }
    uint32_t GetColor() override { return state.color; }
    void SetColorWithAlpha(int32_t argb) override;
    void SetColorPosition(float value) override;
    float GetAlpha() override { return state.alpha; }
    void SetAlpha(float value) override;
    void SetAlphaTest(float value) override;
    void SetAlphaTest2(float a, float b) override;
    void BlendAlpha(float from, float to) override;
    void SetAlphaAbsolute(bool on) override { alpha_absolute = on; }
    void SetAlphaTestEnabled(bool on) override { alpha_test_enabled = on; }
    void SetOutlineEnabled(bool on) override { sprite_outline_enabled = on; }
    void SetIntensityPower(float value) override { intensity_power = value; }
    void SetRotation(float radians) override;
    void SetPosition(float x, float y) override;
    Vec3 GetPosition() override;
    Vec3 GetRectPosition() override;
    Vec3 GetRectSize() override;
    void SetTextureUVs(float firstU, float firstV, float secondU, float secondV) override;
    void SetTexture(const char* name) override { sprite = String(name ? name : ""); }
    String GetTexture() override { return sprite; }
    void SetText(const char* value) override;
    void SetTextPrintf1(const char* format, const char* a1) override;
    void SetTextPrintf2(const char* format, const char* a1, const char* a2) override;
    void SetTextPrintf3(const char* format, const char* a1, const char* a2, const char* a3) override;
    String GetText() override { return String(text); }
    // The reference-counted object's own text stays callable on a const one.
    using CRefCountedObject::GetText;
    void SetHorizontalAnchor(const char* name) override { anchor_horizontal = String(name ? name : ""); }
    void SetVerticalAnchor(const char* name) override { anchor_vertical = String(name ? name : ""); }
    CCurve2D* GetAlphaCurve() override;
    CCurve2D* GetColorCurve() override;
    CCurve2D* GetPositionCurve() override;
    CCurve2D* GetRotationCurve() override;
    CCurve2D* GetSpeedCurve() override;

    // ---- Members
    float stereoDistance = 0.0f;
#define ANIMATIX_DECLARE(type, member, value) type member;
    ANIMATIX_PROPERTIES(ANIMATIX_DECLARE)
#undef ANIMATIX_DECLARE
#define ANIMATIX_DECLARE_TRACK(member, name) Track member;
    ANIMATIX_TRACKS(ANIMATIX_DECLARE_TRACK)
#undef ANIMATIX_DECLARE_TRACK
    static constexpr uint32_t kTrackCount = 0
#define ANIMATIX_COUNT_TRACK(member, name) +1
        ANIMATIX_TRACKS(ANIMATIX_COUNT_TRACK);
#undef ANIMATIX_COUNT_TRACK

    // Index in the parent's child order; -1 for an object that is no child.
    int32_t order = -1;
    CState* playContext = nullptr;
    Ptr<CAnimatixAtlas> atlasObject;
    Ptr<CUIWindow> window;
    String fileName;
    int32_t uid = -1;
    String id;
    float localTime = 0.0f;
    float inputTime = 0.0f;
    int32_t loopCount = 0;
    CState state;
    bool paused = false;
    float pausedLocalTime = 0.0f;
    float pausedInputTime = 0.0f;
    // The children by uid, ascending, and their uids in drawing order.
    std::vector<std::pair<int32_t, Handle>> children;
    std::vector<int32_t> childOrder;
    Handle parent;

    // The track of index (writing order), and its file name.
    Track& TrackAt(uint32_t index);
    const Track& TrackAt(uint32_t index) const;
    static const String& TrackName(uint32_t index);
    // The index of the track named name; -1 when none is.
    static int32_t FindTrack(const String& name);
    // The child of that uid; null when there is none.
    CAnimatixObject* GetChild(int32_t childUid) const;

    // The next uid AddChild will hand out (tests).
    static int32_t PeekNextUid();

private:
    // Update's steps (AnimatixObject_update.cpp): the local time (false: the
    // object is not drawn), the sounds due at local time t, the tracks.
    bool AdvanceTime(bool holdVideo, float time, CState& parentState, float& t);
    void PlayDueSounds(float t);
    void RaiseFinished();
    float RandomStartOffset();
    void EvaluateTracks(CState& parentState, float progress);
    // AnimatixObject_slots.cpp: the sprite names and the slot bindings.
    bool ChooseSpriteNames();
    void PickText();
    bool IsAutoSized() const;
    void StartVideo(CTextureSlot& slot);
    void DestroyVideo();
    // AnimatixObject_shape.cpp: the texture coordinates, size, anchoring,
    // outline and clipping.
    void EvaluateUvs(float progress);
    // bindSprite: the auto-sized text's slot is bound once the size is known.
    void EvaluateSize(CState& parentState, const Ptr<CAnimatixAtlas>& atlas, bool bindSprite,
                      const CAnimatixAtlas::CAtlasEntry*& spriteTransform);
    void ApplyUvLinks(const CAnimatixAtlas::CAtlasEntry* spriteTransform,
                      const CAnimatixAtlas::CAtlasEntry* maskTransform, const Ptr<CAnimatixAtlas>& atlas);
    void ChooseRandomChild();
    void BuildOutline(CState& parentState);
    // AnimatixObject_text.cpp: the layout when an input changed.
    void LayoutText(CTextureSlot& slot);

    bool ReadXmlAt(const CFileDataSimpleXMLNode::Handle& node, const String& fileName, std::string* why,
                   uint32_t depth);
    // The track holds exactly these keys (x, y).
    void SetKeys(Track& track, std::initializer_list<Vec2> keys);
    void ReleaseChildren();
    CAnimatixObject* Find(const char* name, bool onlyActive);
    bool InRectangle(const Vec2& point) const;
};

// Gives owner's empty track handle a new curve (value range 0 to 1); a
// handle that holds one is left as it is. A new curve is a function of time
// along x, except on the four point tracks ("position", "clipping",
// "uv_left_top", "uv_right_bottom", told by handle identity), which are
// measured by arc length. Returns the handle's curve.
CCurve2D* EnsureCurve2D(CAnimatixObject& owner, CAnimatixObject::Track& handle);
