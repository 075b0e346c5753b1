#pragma once

#include "engine/scene/Handle.h"
#include "engine/ui/Graphic.h"

namespace korveld::engine
{

class InputField;

/// Draws an input field's caret and selection over its text (made by the field when it first runs; not stored in
/// scene files). Takes no pointer hits.
class InputFieldCaret : public Graphic
{
public:
    explicit InputFieldCaret(InputField* owner = nullptr);
    KV_COMPONENT_CLONE(InputFieldCaret)
    std::string TypeName() const override { return "InputFieldCaret"; }

protected:
    void OnPopulateMesh(UiMesh& mesh, const UiPopulateContext& context) override;

private:
    Handle<InputField> mOwner;
};

} // namespace korveld::engine
