#include "engine/scene/Object.h"

namespace korveld::engine
{

namespace
{
// Main thread only, like every scene operation.
ObjectId gNextId = 1;
} // namespace

Object::Object() : mId(gNextId++), mLife(std::make_shared<detail::ObjectLife>()) {}

Object::Object(const Object&) : Object() {}

Object::~Object()
{
    mLife->alive = false;
}

} // namespace korveld::engine
