/*
 * Lets a test drive both sides of a video player in turn. Requests such as play and stop become
 * commands with copied payloads; RenderFrame plays the waiting ones back into the same player and
 * then flips the frame, so a request reaches its slot only then. Each command also goes into a log
 * that playback leaves alone, where tests check payloads and Slot finds a slot's object. Results
 * are read from the recorded draw steps, the sound calls and the slot's own getters.
 */
#pragma once
// A video player as the program runs it, with its neighbours faked: its
// commands queue up until the test plays them back (the render job), the
// renderer's video services record the draw steps on a null GPU, the sounds
// hand out ids and remember what they were told, and the decoder is the
// scripted fake (pictures carry their numbers).

#include "VideoTestClips.h"

#include "media/VideoPlayer.h"
#include "platform/video/FakeH264Decoder.h"
#include "render/RenderCommands.h"
#include "support/GpuFixtures.h"

#include <cstring>
#include <map>

class CQueuedVideoCommands : public IVideoCommandSink
{
public:
    struct SCommand
    {
        uint32_t id;
        // Begins with the 4-byte instance id; the id above is the kind of command, not the
        // instance.
        std::vector<uint8_t> payload;
    };
    void SendVideoCommand(uint32_t id, const void* payload, uint32_t size) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(payload);
        queued.push_back({id, std::vector<uint8_t>(bytes, bytes + size)});
        sent.push_back(queued.back());
    }
    // Plays the queued commands into the player as the renderer does.
    void PlayBack(IRenderVideoPlayer& player)
    {
        // Swapping first empties the queue, so a command sent during playback waits for the next
        // PlayBack and does not disturb the loop.
        std::vector<SCommand> now;
        now.swap(queued);
        for (const SCommand& command : now)
        {
            uint32_t id;
            std::memcpy(&id, command.payload.data(), 4);
            const uint8_t* rest = command.payload.data() + 4;
            float value = 0.0f;
            // Only stop, seek and opacity use value. For register and play it holds the first
            // bytes of something else and is ignored; with a bare 4-byte payload it stays 0.
            if (command.payload.size() >= 8)
                std::memcpy(&value, rest, 4);
            switch (command.id)
            {
            case RC_VIDEO_REGISTER:
            {
                uint64_t address;
                std::memcpy(&address, rest, 8);
                player.RegisterInstance(id, address);
                break;
            }
            case RC_VIDEO_DELETE: player.DeleteInstance(id); break;
            case RC_VIDEO_PLAY: player.PlayInstance(id, rest); break;
            case RC_VIDEO_STOP: player.StopInstance(id, value); break;
            case RC_VIDEO_PAUSE: player.PauseInstance(id); break;
            case RC_VIDEO_RESUME: player.ResumeInstance(id); break;
            case RC_VIDEO_SEEK: player.SeekInstance(id, value); break;
            case RC_VIDEO_OPACITY: player.SetInstanceOpacity(id, value); break;
            }
        }
    }
    std::vector<SCommand> queued;
    std::vector<SCommand> sent;
};

class CRecordingVideoRender : public IRenderVideoServices
{
public:
    gpu::CDevice& GetVideoDevice() override { return gpu.device; }
    void ClearVideoTargets(const float colour[4]) override { steps.push_back("clear"); }
    bool BindVideoShader(bool alphaPlane) override
    {
        steps.push_back(alphaPlane ? "shader video//ALPHA_PLANE" : "shader video");
        return true;
    }
    void SetVideoPlane(uint32_t slot, gpu::ShaderResourceViewHandle view) override
    {
        steps.push_back("plane " + std::to_string(slot) + (view ? "" : " none"));
    }
    void SetVideoStates(uint32_t blendState) override { steps.push_back("blend " + std::to_string(blendState)); }
    void DrawVideoQuad(const float rect[4], const float colour[4]) override { steps.push_back("quad"); }
    // Gives the test's value whatever the depth, and adds no step, so it does not show in an
    // expected list of draw steps.
    float GetStereoParallax(float depth, float threshold) override { return parallax; }
    void RestoreViewport() override { steps.push_back("viewport"); }

    gpu_test::SNullGpu gpu;
    std::vector<std::string> steps;
    float parallax = 0.0f;
};

class CRecordingVideoSounds : public IVideoSounds
{
public:
    uint32_t PlayVideoSound(const char* name, const Vec3& position, int32_t slot) override
    {
        played.push_back(name);
        // Ids start at 1, leaving 0 to mean that the sound could not play. The name is recorded in
        // both cases.
        return available ? ++lastId : 0;
    }
    void StopVideoSound(uint32_t id) override { stopped.push_back(id); }
    void PauseVideoSound(uint32_t id) override { paused.push_back(id); }
    void ResumeVideoSound(uint32_t id) override { resumed.push_back(id); }

    bool available = true;
    uint32_t lastId = 0;
    std::vector<std::string> played;
    std::vector<uint32_t> stopped, paused, resumed;
};

class VideoPlayerTest : public VideoClipTest
{
protected:
    VideoPlayerTest()
    {
        EXPECT_TRUE(render.gpu.CreateDevice());
        SVideoPlayerSetup setup;
        setup.files = &files;
        setup.commands = &commands;
        setup.sounds = &sounds;
        setup.decoders = [this](uint32_t w, uint32_t h) {
            ++decodersMade;
            return std::make_unique<video::CFakeH264Decoder>(w, h);
        };
        player = std::make_unique<CVideoPlayer>(setup);
        player->AttachRenderer(&render);
        player->Start();
    }
    ~VideoPlayerTest() override
    {
        // Commands still queued, including those from Shutdown, are played back while the player
        // and the renderer are alive.
        player->Shutdown();
        commands.PlayBack(*player);
        player->AttachRenderer(nullptr);
    }

    // The render job: the queued commands, then the frame flip.
    void RenderFrame()
    {
        commands.PlayBack(*player);
        player->FrameFlip();
    }
    // A slot's object (from its register command).
    CVideoPlayerInstance& Slot(int32_t id)
    {
        // The first match is enough, as ids are not reused. The log keeps the register command
        // after a slot is destroyed, so a found address does not prove that the slot still exists.
        for (const auto& command : commands.sent)
            if (command.id == RC_VIDEO_REGISTER && std::memcmp(command.payload.data(), &id, 4) == 0)
            {
                uint64_t address;
                std::memcpy(&address, command.payload.data() + 4, 8);
                return *reinterpret_cast<CVideoPlayerInstance*>(uintptr_t(address));
            }
        throw std::runtime_error("no such slot");
    }
    static SMovieParameters Movie(const std::string& name)
    {
        SMovieParameters parameters;
        // A name longer than the field is cut, not written past its end; a refusal test passes 300
        // characters.
        std::strncpy(parameters.name, name.c_str(), sizeof(parameters.name) - 1);
        parameters.fullOpacity = 1;
        return parameters;
    }
    // A segment of frames numbered chunks at 25 frames per second.
    void AddSegment(const std::string& path, uint32_t frames, uint32_t width = 64, uint32_t height = 48)
    {
        AddAvi(path, NumberedChunks(frames, 20), {}, width, height);
    }
    // Plays the movie on a new full-screen slot and runs one render frame.
    int32_t PlayOnNewSlot(const SMovieParameters& parameters, bool fullscreen = true, int32_t priority = 100)
    {
        const int32_t id = player->CreateInstance("test", fullscreen, priority);
        EXPECT_TRUE(player->PlayMovie(id, parameters));
        RenderFrame();
        return id;
    }
    // Goes straight to the slot, past the player's choice of full-screen slot and without a frame
    // flip, so a change that waits for the flip needs one from the test. Eye 2 is the view without
    // a stereo shift.
    bool Draw(int32_t id, float dt, uint32_t eye = 2)
    {
        return Slot(id).Draw(0, 0, 640, 480, 640, 480, dt, false, eye);
    }

    CQueuedVideoCommands commands;
    CRecordingVideoRender render;
    CRecordingVideoSounds sounds;
    int decodersMade = 0;
    // Declared last and so destroyed first, ahead of the sink, renderer and sounds it was given
    // pointers to.
    std::unique_ptr<CVideoPlayer> player;
};
