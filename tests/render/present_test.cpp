#include "tests/render/render_fixture.h"

#include <epoxy/gl.h>

namespace zb::test {
namespace {

// A host's framebuffer: GL's usual bottom-up rows, like a window's.
class TargetFramebuffer
{
public:
    TargetFramebuffer(int width, int height, Color clear)
        : m_width(width)
        , m_height(height)
    {
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &m_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
        glViewport(0, 0, width, height);
        glClearColor(static_cast<float>((clear >> 16) & 0xFF) / 255.0f,
            static_cast<float>((clear >> 8) & 0xFF) / 255.0f, static_cast<float>(clear & 0xFF) / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    ~TargetFramebuffer()
    {
        glDeleteFramebuffers(1, &m_framebuffer);
        glDeleteTextures(1, &m_texture);
    }

    GLuint name() const { return m_framebuffer; }

    // x from the left, y from the top, as a viewer of the window sees it.
    Rgba at(int x, int yFromTop) const
    {
        unsigned char p[4] = {};
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, m_height - 1 - yFromTop, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return { p[0], p[1], p[2], p[3] };
    }

private:
    int m_width;
    int m_height;
    GLuint m_texture = 0;
    GLuint m_framebuffer = 0;
};

// Top half red, bottom half blue, a green block in the top-left quarter.
void drawQuarters(MeshLayer& target)
{
    constexpr auto w = static_cast<float>(Renderer::kFrameWidth);
    constexpr auto h = static_cast<float>(Renderer::kFrameHeight);
    fillRect(target, 0.0f, 0.0f, w, h / 2.0f, 0xFF0000);
    fillRect(target, 0.0f, h / 2.0f, w, h / 2.0f, 0x0000FF);
    fillRect(target, 0.0f, 0.0f, w / 2.0f, h / 2.0f, 0x00FF00);
}

TEST_F(RenderTest, PresentDrawsTheFrameUprightIntoTheWholeTarget)
{
    MeshLayer picture = makeLayer(BlendMode::Normal);
    drawQuarters(picture);
    renderer().drawFrame(std::vector<const MeshLayer*> { &picture }, 0x000000);

    // Half size in both directions, as a scaled window would be.
    TargetFramebuffer target(384, 336, 0xFFFFFF);
    renderer().present(target.name(), 0, 0, 384, 336);
    EXPECT_TRUE(near(target.at(40, 30), { 0, 255, 0, 255 }, 1)) << "top left";
    EXPECT_TRUE(near(target.at(340, 30), { 255, 0, 0, 255 }, 1)) << "top right";
    EXPECT_TRUE(near(target.at(40, 300), { 0, 0, 255, 255 }, 1)) << "bottom left";
    EXPECT_TRUE(near(target.at(340, 300), { 0, 0, 255, 255 }, 1)) << "bottom right";
}

TEST_F(RenderTest, PresentStaysInsideItsViewport)
{
    MeshLayer picture = makeLayer(BlendMode::Normal);
    drawQuarters(picture);
    renderer().drawFrame(std::vector<const MeshLayer*> { &picture }, 0x000000);

    // Viewport in GL's bottom-up coordinates: x 100..299, y 50..149, i.e. rows 186..285 from the top.
    TargetFramebuffer target(384, 336, 0xFFFFFF);
    renderer().present(target.name(), 100, 50, 200, 100);
    EXPECT_TRUE(near(target.at(110, 195), { 0, 255, 0, 255 }, 1)) << "the frame's top left, inside";
    EXPECT_TRUE(near(target.at(290, 280), { 0, 0, 255, 255 }, 1)) << "the frame's bottom right, inside";
    for (const auto& [x, y] : { std::pair { 95, 230 }, { 305, 230 }, { 200, 181 }, { 200, 290 } })
        EXPECT_TRUE(near(target.at(x, y), { 255, 255, 255, 255 }, 0)) << "outside at " << x << ", " << y;
}

TEST_F(RenderTest, PresentScalesByNearestPixel)
{
    // A one-pixel white column at x 100 on black, shown three times as large: each frame pixel becomes a sharp
    // block of three, with no blend of white and black beside it.
    MeshLayer picture = makeLayer(BlendMode::Normal);
    fillRect(picture, 100.0f, 0.0f, 1.0f, static_cast<float>(Renderer::kFrameHeight), 0xFFFFFF);
    renderer().drawFrame(std::vector<const MeshLayer*> { &picture }, 0x000000);

    TargetFramebuffer target(3 * Renderer::kFrameWidth, 3 * Renderer::kFrameHeight, 0x808080);
    renderer().present(target.name(), 0, 0, 3 * Renderer::kFrameWidth, 3 * Renderer::kFrameHeight);
    for (int x = 296; x <= 306; ++x) {
        const bool white = x >= 300 && x < 303;
        const std::uint8_t v = white ? 255 : 0;
        EXPECT_TRUE(near(target.at(x, 900), { v, v, v, 255 }, 1)) << "x " << x;
    }
}

TEST_F(RenderTest, FrameTextureCanBeSampledWithoutReadBack)
{
    MeshLayer picture = makeLayer(BlendMode::Normal);
    drawQuarters(picture);
    renderer().drawFrame(std::vector<const MeshLayer*> { &picture }, 0x000000);

    // A post-processing pass reads the texture through its own framebuffer; the first texel is the top left.
    GLuint reader = 0;
    glGenFramebuffers(1, &reader);
    glBindFramebuffer(GL_FRAMEBUFFER, reader);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, renderer().frameTexture(), 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    unsigned char first[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, first);
    glDeleteFramebuffers(1, &reader);
    EXPECT_TRUE(near({ first[0], first[1], first[2], first[3] }, { 0, 255, 0, 255 }, 1));
    EXPECT_NE(renderer().frameFramebuffer(), 0u);
}

} // namespace
} // namespace zb::test
