#pragma once

#include "platform/gfx/color.h"
#include "platform/gfx/mesh_layer.h"
#include "platform/render/image_renderer.h"
#include "platform/render/text_renderer.h"
#include "platform/surface/display_list.h"
#include "platform/surface/text_object.h"
#include "platform/surface/textures.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zb {

// A GL object name (GLuint), spelt without GL headers so hosts that bring their own (Qt) can include this file.
using GlName = unsigned int;

// Draws the game frame: every layer's triangles into an offscreen RGBA8 colour texture of the frame's size, which
// the display post-processing samples directly. One code path at the OpenGL ES 2.0 level, so it runs in a desktop
// GL context (Qt) and in an ES context (EGL surfaceless, WebGL) alike.
//
// The frame texture stores the top row of the frame first, as an image uploaded from memory would be: sample it
// with v = 0 at the top. readPixels() therefore needs no flip, and present() draws it upright.
//
// Every call needs the GL context that init() ran in to be current, the destructor included. Each call sets the GL
// state it relies on (blending, viewport, program, buffers, attributes) and leaves its own framebuffer bound.
class Renderer
{
public:
    static constexpr int kFrameWidth = 768; // px
    static constexpr int kFrameHeight = 672; // px

    Renderer() = default;
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Builds the programs, the frame texture with its framebuffer and the vertex buffers. False, with the reason
    // in *error and a tagged log line, when a program does not build or the framebuffer is incomplete.
    bool init(std::string* error);

    // Clears the frame to `clear` (opaque) and draws the layers by ascending depth; layers of equal depth keep
    // their order in the list, so a list already in draw order is drawn as given. Each layer is shifted by its
    // offset and blended by its mode: additive adds colour x alpha (clamped by the 8-bit target), normal is
    // source-over. Alpha is multiplied by the antialiasing coverage of band edges.
    void drawFrame(std::span<const MeshLayer* const> layersInDrawOrder, Color clear);

    // The same, then the texts (the surface's textsInDrawOrder()) over every layer, in the order given, placed by
    // their origins and untouched by the layers' offsets (TextRenderer).
    void drawFrame(std::span<const MeshLayer* const> layersInDrawOrder,
        std::span<const TextObject* const> textsInDrawOrder, Color clear);
    TextRenderer& textRenderer() { return m_textRenderer; }

    // A scene's whole display list (the surface's displayList(), already in draw order): layers and images in the
    // order given, pictures looked up in textures; then the texts over everything, in the order given. (The
    // surface's texts are the HUD, which always lies on top; drawing them in one pass keeps their texture cache in
    // one place.)
    void drawFrame(std::span<const DisplayItem> displayList, const Textures& textures, Color clear);
    ImageRenderer& imageRenderer() { return m_imageRenderer; }

    GlName frameTexture() const { return m_frameTexture; } // RGBA8, linear filtering, clamped to the edge
    GlName frameFramebuffer() const { return m_frameFramebuffer; }

    // Copies the frame into the viewport (x, y, w, h) of targetFbo by nearest pixel, upright, without
    // blending; for hosts that show the frame without post-processing.
    void present(GlName targetFbo, int x, int y, int w, int h);

    // The frame as RGBA bytes, top row first; for screenshots and tests (it waits for the GPU).
    std::vector<std::uint8_t> readPixels();

private:
    void beginFrame(Color clear);
    void uploadVertices();
    void bindMeshState();
    void unbindMeshState();
    void drawLayer(const MeshLayer& layer, int firstVertex);
    void orderByDepth(std::span<const MeshLayer* const> layers);

    GlName m_meshProgram = 0;
    GlName m_copyProgram = 0;
    int m_offsetUniform = -1; // u_offset of the mesh program
    int m_frameSizeUniform = -1; // u_frameSize of the mesh program
    int m_copyTextureUniform = -1; // u_texture of the copy program
    GlName m_frameTexture = 0;
    GlName m_frameFramebuffer = 0;
    GlName m_vertexBuffer = 0; // the layers' triangles, streamed every frame
    std::size_t m_vertexCapacity = 0; // vertices m_vertexBuffer can hold
    GlName m_quadBuffer = 0; // the copy's full-viewport triangle strip
    std::vector<const MeshLayer*> m_order; // this frame's layers by depth; storage kept across frames
    std::vector<const TextObject*> m_texts; // this frame's texts from a display list; storage kept across frames
    TextRenderer m_textRenderer;
    ImageRenderer m_imageRenderer;
};

} // namespace zb
