/*
 * Gives the abstract store an empty constructor, destructor and flush, and sends refusals to a
 * fatal message.
 */
#include "framework/Store.h"

#include "utility/Message.h"

Store::Store(hHandle<Project> const& project) : AttributeSet(project) {}

Store::~Store() {}

void Store::flush() {}

void Store::refuse(char const* origin, char const* text) { Message::fatal(origin, 0, "%s", text); }
