#pragma once

namespace korveld::menu
{

/// Registers the collection screens' pages, panel and rows with their scene-file fields.
void RegisterCollectionComponents();

} // namespace korveld::menu
