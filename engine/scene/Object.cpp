#include "engine/scene/Object.h"

#include <atomic>

namespace korveld::engine
{

namespace
{
// Shared by every thread's scenes: ids stay unique, and each loop's objects still count up in creation order.
std::atomic<ObjectId> gNextId{1};
} // namespace

Object::Object() : mId(gNextId.fetch_add(1, std::memory_order_relaxed)), mLife(std::make_shared<detail::ObjectLife>()) {}

Object::Object(const Object&) : Object() {}

Object::~Object()
{
    mLife->alive = false;
}

} // namespace korveld::engine
