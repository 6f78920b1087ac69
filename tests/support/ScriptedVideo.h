#pragma once
// A video service for tests: each instance plays a script of frames, so a
// test steps time and reads what a real player would answer. A movie is a
// number of frames per segment and a number of segments; a playing movie
// advances one frame per Step, counts a loop at the end of its last segment
// (the loop count is -1 while an earlier segment plays) and, when it does not
// loop, ends holding its last frame. Every command is also logged as a line
// ("Stop 3 0", "Pause 3", "Resume 3", "Seek 3 1.5").

#include "app/SystemServices.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class CScriptedVideo : public IVideoService
{
public:
    struct SMovie
    {
        int frames = 10;
        int segments = 1;
        bool loop = false;
        // Where the movie stands.
        int frame = 0;
        int segment = 0;
        int loops = 0;
        bool playing = false;
        bool paused = false;
        bool holding = false;
        bool fullscreen = false;
        // Where the movie's sound was placed when it started.
        Vec3 soundPosition;
    };

    // Starts a movie on a new instance; its id (never 0).
    int Start(const SMovie& script)
    {
        const int id = m_next++;
        SMovie& movie = movies[id] = script;
        movie.playing = true;
        return id;
    }
    // One frame of every playing, unpaused movie.
    void Step()
    {
        for (auto& [id, movie] : movies)
        {
            if (!movie.playing || movie.paused)
                continue;
            if (++movie.frame < movie.frames)
                continue;
            movie.frame = 0;
            if (++movie.segment < movie.segments)
                continue;
            movie.segment = 0;
            ++movie.loops;
            if (!movie.loop)
            {
                movie.playing = false;
                movie.holding = true;
                movie.frame = movie.frames - 1;
            }
        }
    }

    int CreateInstance(const char*, int option, int) override
    {
        SMovie movie;
        movie.fullscreen = option == 1;
        const int id = m_next++;
        movies[id] = movie;
        return id;
    }
    void PlayMovie(int instance, const char*, const Vec3& soundPosition) override
    {
        movies[instance].playing = true;
        movies[instance].soundPosition = soundPosition;
    }
    bool IsPlaying(int instance) override { return Has(instance) && movies[instance].playing; }
    void StopMovie(int instance, float fade) override
    {
        Log("Stop %d %g", instance, fade);
        if (Has(instance))
            movies[instance].playing = false;
    }
    void PauseMovie(int instance) override
    {
        Log("Pause %d", instance);
        if (Has(instance))
            movies[instance].paused = true;
    }
    void ResumeMovie(int instance) override
    {
        Log("Resume %d", instance);
        if (Has(instance))
            movies[instance].paused = false;
    }
    void SeekMovie(int instance, float seconds) override { Log("Seek %d %g", instance, seconds); }
    bool IsHoldingLastFrame(int instance) override { return Has(instance) && movies[instance].holding; }
    bool IsPaused(int instance) override { return Has(instance) && movies[instance].paused; }
    void DestroyInstance(int instance) override
    {
        Log("Destroy %d", instance);
        movies.erase(instance);
    }
    int GetLoopCount(int instance) override
    {
        if (!Has(instance))
            return 0;
        const SMovie& movie = movies[instance];
        return movie.segment > 0 ? -1 : movie.loops;
    }
    bool IsFullscreenVideoActive() override
    {
        for (const auto& [id, movie] : movies)
            if (movie.fullscreen && movie.playing)
                return true;
        return false;
    }

    std::map<int, SMovie> movies;
    std::vector<std::string> log;

private:
    bool Has(int instance) const { return movies.count(instance) != 0; }
    template <class... A>
    void Log(const char* format, A... arguments)
    {
        char line[128];
        std::snprintf(line, sizeof(line), format, arguments...);
        log.emplace_back(line);
    }
    int m_next = 1;
};
