// The swap chain's back buffer drawn in the window's framebuffer, and
// presentation.
//
// Invariants: a back buffer's image is in the window (inWindow), in its
// texture (inTexture), in both, or waits as a clear (clearPending, then
// neither); only m_windowBackBuffer is ever in the window. Draws and clears
// of it land in the window while it is bound alone and ShowsInWindow holds;
// anything else that touches it calls PlaceImage(..., false) first and
// ImageWritten after a write. After a present the window's framebuffer
// holds what the driver leaves there (a double-buffered window's next
// buffer): as with a swap chain that discards, each frame draws its back
// buffer whole before reading it.
#include "platform/gpu/gl/GlBackend.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

namespace gpu
{

bool CGlBackend::ShowsInWindow(const SGlTexture& texture) const
{
    return &texture == m_windowBackBuffer && m_window != nullptr && m_windowShows &&
           texture.desc.width == m_windowWidth && texture.desc.height == m_windowHeight;
}

void CGlBackend::LookAtWindow()
{
    SDL_Window* window = CurrentWindow();
    m_windowShows = false;
    if (window == m_holder || window == nullptr)
        return;
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    m_windowWidth = uint32_t(std::max(width, 0));
    m_windowHeight = uint32_t(std::max(height, 0));
    if (SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED))
        return;
    // The back buffer's bytes survive in the window only with the same
    // channels: alpha too, which blends and screenshots read.
    GLint bits[4] = {};
    const GLenum names[4] = {GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE,
                             GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE};
    for (int i = 0; i < 4; ++i)
        m_gl.GetNamedFramebufferAttachmentParameteriv(0, GL_BACK_LEFT, names[i], &bits[i]);
    m_windowShows = bits[0] == 8 && bits[1] == 8 && bits[2] == 8 && bits[3] == 8;
}

void CGlBackend::ImageWritten(SGlTexture& backBuffer, bool inWindow)
{
    backBuffer.clearPending = false;
    backBuffer.inWindow = inWindow;
    backBuffer.inTexture = !inWindow;
}

void CGlBackend::PlaceImage(SGlTexture& backBuffer, bool inWindow)
{
    if (backBuffer.clearPending)
    {
        if (inWindow)
        {
            // Through the bound window framebuffer: llvmpipe drops a
            // ClearBuffer of the window's framebuffer until a draw or a
            // glClear has brought its draw buffers up to date.
            const float* c = backBuffer.clearColour;
            m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            OpenMasks(true, false, false);
            m_gl.ClearColor(c[0], c[1], c[2], c[3]);
            m_gl.Clear(GL_COLOR_BUFFER_BIT);
            RestoreMasks();
            m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_boundFramebuffer);
        }
        else
            ClearColour(backBuffer, 0, backBuffer.desc.format, backBuffer.clearColour);
        ImageWritten(backBuffer, inWindow);
        return;
    }
    if (inWindow ? backBuffer.inWindow : backBuffer.inTexture)
        return;
    // Texture row 0 is the window's top row. The window may have changed
    // size under an image drawn in it: the rows both have are copied.
    const GLint width = GLint(std::min(backBuffer.desc.width, m_windowWidth));
    const GLint height = GLint(std::min(backBuffer.desc.height, m_windowHeight));
    const GLint top = GLint(m_windowHeight);
    m_gl.NamedFramebufferTexture(m_presentFramebuffer, GL_COLOR_ATTACHMENT0, backBuffer.name, 0);
    OpenMasks(true, false, false);
    if (inWindow)
        m_gl.BlitNamedFramebuffer(m_presentFramebuffer, 0, 0, 0, width, height, 0, top, width, top - height,
                                  GL_COLOR_BUFFER_BIT, GL_NEAREST);
    else
        m_gl.BlitNamedFramebuffer(0, m_presentFramebuffer, 0, top - height, width, top, 0, height, width, 0,
                                  GL_COLOR_BUFFER_BIT, GL_NEAREST);
    RestoreMasks();
    backBuffer.inWindow = true;
    backBuffer.inTexture = true;
    ++m_backBufferCopies;
}

bool CGlBackend::CopyIntoWindow(SGlTexture& to, uint32_t x, uint32_t y, const SGlTexture& from,
                                uint32_t sourceSubresource, const Box& region)
{
    if (!to.backBuffer || !ShowsInWindow(to) || !(to.inWindow || to.clearPending) || from.backBuffer ||
        from.desc.cube || from.depth || from.internalFormat != to.internalFormat)
        return false;
    PlaceImage(to, true);
    SFramebufferKey key;
    key.colour[0] = from.name;
    key.colourMips[0] = sourceSubresource % from.desc.mipLevels;
    const uint32_t source = Framebuffer(key);
    const GLint width = GLint(region.right - region.left);
    const GLint height = GLint(region.bottom - region.top);
    // Image row y is the window's row height - 1 - y.
    const GLint top = GLint(to.desc.height) - GLint(y);
    OpenMasks(true, false, false);
    m_gl.BlitNamedFramebuffer(source, 0, GLint(region.left), GLint(region.top), GLint(region.right),
                              GLint(region.bottom), GLint(x), top, GLint(x) + width, top - height, GL_COLOR_BUFFER_BIT,
                              GL_NEAREST);
    RestoreMasks();
    ImageWritten(to, true);
    return true;
}

void CGlBackend::SetWindowOrigin(bool inWindow)
{
    if (inWindow == m_drawsInWindow)
        return;
    m_drawsInWindow = inWindow;
    // In the window GL's rows run bottom-up: the lower-left origin puts
    // clip space's top at the window's top.
    m_gl.ClipControl(inWindow ? GL_LOWER_LEFT : GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    m_dirty |= DIRTY_VIEWPORT | DIRTY_SCISSOR | DIRTY_RASTERIZER | DIRTY_SHADERS;
}

Result CGlBackend::Present(const STextureRef& backBuffer, uint32_t syncInterval)
{
    if (!EnsureContext("Present") || CurrentWindow() == m_holder)
        return Result::Ok;
    if (SDL_GetWindowFlags(m_window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED))
        return Result::Occluded;
    auto& texture = static_cast<SGlTexture&>(*backBuffer.object);
    const uint32_t interval = syncInterval != 0 ? 1 : 0;
    if (interval != m_syncInterval)
    {
        // The offscreen driver cannot wait for a display: it never does.
        SDL_GL_SetSwapInterval(int(interval));
        m_syncInterval = interval;
    }
    LookAtWindow();
    const int width = int(m_windowWidth);
    const int height = int(m_windowHeight);
    if (ShowsInWindow(texture) && (texture.inWindow || texture.clearPending))
        PlaceImage(texture, true);
    else
    {
        PlaceImage(texture, false);
        m_gl.NamedFramebufferTexture(m_presentFramebuffer, GL_COLOR_ATTACHMENT0, texture.name, 0);
        OpenMasks(true, false, false);
        // Rows are top-down in the texture and bottom-up in the window.
        m_gl.BlitNamedFramebuffer(m_presentFramebuffer, 0, 0, 0, GLint(texture.desc.width),
                                  GLint(texture.desc.height), 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        RestoreMasks();
        ++m_backBufferCopies;
    }
    // The next frame starts where this one ended up drawing.
    texture.keptInTexture = texture.drawnWithOthers;
    texture.drawnWithOthers = false;
    m_dirty |= DIRTY_FRAMEBUFFER;
    if (m_keepPresented && width > 0 && height > 0)
    {
        m_presentedWidth = uint32_t(width);
        m_presentedHeight = uint32_t(height);
        std::vector<uint8_t> rows(size_t(width) * size_t(height) * 4);
        m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        m_gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        m_presented.resize(rows.size());
        const size_t pitch = size_t(width) * 4;
        for (int y = 0; y < height; ++y)
            std::memcpy(&m_presented[size_t(y) * pitch], &rows[size_t(height - 1 - y) * pitch], pitch);
    }
    SDL_GL_SwapWindow(m_window);
    ++m_framesPresented;
    return Result::Ok;
}

} // namespace gpu
