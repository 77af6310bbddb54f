#include "host/overlay/overlay_presenter.h"
#include "platform/base/clock.h"
#include "platform/base/random.h"
#include "platform/surface/surface.h"
#include "tests/host/overlay/overlay_fixture.h"

namespace zb::test {
namespace {

constexpr int kW = Renderer::kFrameWidth;
constexpr int kH = Renderer::kFrameHeight;

// A host's loop around the presenter: a surface on a hand-driven clock, and a white game frame, so the raw frame is
// white to the corners while the overlay's tube face leaves them black.
class PresenterTest : public OverlayTest
{
protected:
    void refresh(double ms)
    {
        m_clock.advance(ms);
        m_surface.refresh(ms);
    }

    Rgba cornerShown(OverlayPresenter& presenter)
    {
        drawGame({ { 0.0f, 0.0f, static_cast<float>(kW), static_cast<float>(kH) } });
        OffscreenTarget& window = targetOf(kW, kH);
        presenter.show(*s_renderer, window.framebuffer(), kW, kH, m_clock.nowMs() / 1000.0);
        return Image { window.readPixels(), kW, kH }.at(2, 2);
    }

    const DisplayModeSource* published() { return m_surface.registry().pointer<DisplayModeSource>(kShaderOverlayKey); }

    ManualClock m_clock;
    SeededRandom m_random { 7 };
    MemoryKeyValueStore m_gameStore;
    Surface m_surface { kW, kH, m_clock, m_random, m_gameStore };
};

TEST_F(PresenterTest, ShowsTheRawFrameUntilTheOverlayArrivesAfter100Ms)
{
    OverlayPresenter presenter(m_surface, m_gameStore);
    refresh(50.0);
    refresh(49.0);
    EXPECT_EQ(presenter.overlay(), nullptr);
    EXPECT_EQ(published(), nullptr);
    EXPECT_EQ(cornerShown(presenter).sum(), 3 * 255) << "the raw frame";

    refresh(1.0);
    ASSERT_NE(presenter.overlay(), nullptr);
    EXPECT_EQ(published(), presenter.overlay());
    EXPECT_EQ(cornerShown(presenter).sum(), 0) << "the tube's corner";
}

TEST_F(PresenterTest, TheOverlayStartsInTheStoredModeAndLeavesTheRegistryWithThePresenter)
{
    m_gameStore.set(ShaderOverlay::kStoreKey, "crt");
    {
        OverlayPresenter presenter(m_surface, m_gameStore);
        refresh(100.0);
        ASSERT_NE(published(), nullptr);
        EXPECT_TRUE(isCrtMode(published()));
    }
    EXPECT_FALSE(m_surface.registry().has(kShaderOverlayKey));
}

TEST_F(PresenterTest, APresenterGoneBeforeTheDelayMakesNothing)
{
    {
        OverlayPresenter presenter(m_surface, m_gameStore);
        refresh(40.0);
    }
    refresh(100.0); // the cancelled timer must not run into the destroyed presenter
    EXPECT_FALSE(m_surface.registry().has(kShaderOverlayKey));
}

} // namespace
} // namespace zb::test
