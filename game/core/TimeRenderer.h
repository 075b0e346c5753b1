#pragma once

#include "engine/scene/Component.h"

#include <chrono>

namespace korveld
{
namespace engine
{
class IntToCachedString;
class Text;
} // namespace engine

/// The race clock's three number texts (minutes, seconds, hundredths), written from one table of "00".."99"
/// shared by every clock and only when a text changes, so the clock builds no strings while it runs.
class TimeRenderer : public engine::Component
{
public:
    KV_COMPONENT_CLONE(TimeRenderer)
    std::string TypeName() const override { return "TimeRenderer"; }

    engine::Text* MinutesText = nullptr;
    engine::Text* SecondsText = nullptr;
    engine::Text* MillisecText = nullptr;

    /// Shows the span's minutes component (hours dropped), its seconds and its hundredths; values outside 0..99
    /// show as 00 or 99.
    void UpdateTime(std::chrono::milliseconds span);

    /// The table of two-digit strings, built on first use.
    static const engine::IntToCachedString& StringCache();

    void RemapReferences(const engine::CloneContext& context) override;
};

/// Replaces its object's text by the translation once when it starts (the English text when there is none).
class UiTranslator : public engine::Component
{
public:
    KV_COMPONENT_CLONE(UiTranslator)
    std::string TypeName() const override { return "UiTranslator"; }

protected:
    void Start() override;
};

} // namespace korveld
