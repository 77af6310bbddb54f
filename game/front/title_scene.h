#pragma once

#include "platform/surface/scene.h"

namespace zb {

class GraphicsLayer;

// The screen every game and demo returns to. For now a plain screen: the name, a blinking prompt, and a real game
// on Space or Enter.
class TitleScene final : public Scene
{
public:
    TitleScene();

    void init(const Values& data) override;
    void create() override;
    void update(double time, double delta) override;

private:
    GraphicsLayer* m_gfx = nullptr; // additive, depth 0
    double m_time = 0; // s since the scene was created
    bool m_startPending = false; // Space or Enter was pressed since the last frame
    bool m_started = false; // a real game has been requested
};

} // namespace zb
