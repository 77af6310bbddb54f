/*
 * Records every drawing call made on a GraphicsLayer as an operation name plus its numeric
 * arguments, in call order, so a test can compare the full calls or only the sequence of names.
 * Every override goes through add(), and nothing is ever drawn, so the record is the layer's only
 * effect.
 */
#pragma once

#include "platform/gfx/graphics_layer.h"

#include <string>
#include <vector>

namespace zb::test {

// A graphics layer that writes down every call, for checking what a drawing routine asks of its layer.
class RecordingLayer final : public GraphicsLayer
{
public:
    struct Call
    {
        std::string op;
        std::vector<double> args;
    };

    std::vector<Call> calls;

    void lineStyle(float width, Color color, float alpha) override
    {
        // Colours and enum values are converted to double so that every call fits one argument
        // vector; a colour is then compared by its numeric value.
        add("lineStyle", { width, double(color), alpha });
    }
    void fillStyle(Color color, float alpha) override { add("fillStyle", { double(color), alpha }); }
    void beginPath() override { add("beginPath", {}); }
    void moveTo(float x, float y) override { add("moveTo", { x, y }); }
    void lineTo(float x, float y) override { add("lineTo", { x, y }); }
    void closePath() override { add("closePath", {}); }
    void strokePath() override { add("strokePath", {}); }
    void fillPath() override { add("fillPath", {}); }
    void clear() override { add("clear", {}); }
    void setBlendMode(BlendMode mode) override { add("setBlendMode", { double(int(mode)) }); }
    void setDepth(int depth) override { add("setDepth", { double(depth) }); }
    void setOffset(float x, float y) override { add("setOffset", { x, y }); }

    // The names alone, in call order, for tests that check which calls were made but not their
    // arguments.
    std::vector<std::string> ops() const
    {
        std::vector<std::string> out;
        for (const Call& c : calls)
            out.push_back(c.op);
        return out;
    }

private:
    void add(const char* op, std::vector<double> args) { calls.push_back({ op, std::move(args) }); }
};

} // namespace zb::test
