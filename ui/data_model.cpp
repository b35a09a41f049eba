// Values, type definitions and the model's handle and constructor.
#include "ui/data_model.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ui/core.h"

namespace ui {

bool Variant::truthy() const
{
    switch (type) {
    case Type::Empty:
        return false;
    case Type::String:
        return !text.empty();
    default:
        return number != 0;
    }
}

double Variant::as_number() const
{
    if (type == Type::String) {
        char* end = nullptr;
        double v = std::strtod(text.c_str(), &end);
        return end && end != text.c_str() && *end == 0 ? v : 0;
    }
    return number;
}

int64_t Variant::as_integer(int64_t lo, int64_t hi) const
{
    double v = as_number();
    if (std::isnan(v))
        return 0;
    // Compared as doubles: hi itself may not be one (2^63 - 1 rounds up).
    if (v <= static_cast<double>(lo))
        return lo;
    if (v >= static_cast<double>(hi))
        return hi;
    return static_cast<int64_t>(v);
}

std::string Variant::as_string() const
{
    switch (type) {
    case Type::Empty:
        return "";
    case Type::String:
        return text;
    case Type::Bool:
        return number != 0 ? "1" : "0";
    case Type::Int: {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(as_integer(INT64_MIN, INT64_MAX)));
        return buffer;
    }
    case Type::Float: {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", number);
        return buffer;
    }
    }
    return "";
}

bool Variant::operator==(const Variant& other) const
{
    if (type == Type::String && other.type == Type::String)
        return text == other.text;
    if (type == Type::Empty || other.type == Type::Empty)
        return type == other.type;
    // A text against a number compares as text, so that 'abc' is not 0.
    if (type == Type::String || other.type == Type::String)
        return as_string() == other.as_string();
    return number == other.number;
}

VariableDefinition::~VariableDefinition() = default;

bool VariableDefinition::Get(const void*, Variant&) const
{
    return false;
}

bool VariableDefinition::Set(void*, const Variant&) const
{
    return false;
}

int VariableDefinition::Size(const void*) const
{
    return 0;
}

void* VariableDefinition::Row(void*, int) const
{
    return nullptr;
}

VariableDefinition* VariableDefinition::RowDefinition() const
{
    return nullptr;
}

int VariableDefinition::MemberIndex(const std::string& name) const
{
    for (size_t i = 0; i < members.size(); i++)
        if (members[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int DataModel::Find(const std::string& variable) const
{
    auto it = by_name.find(variable);
    return it == by_name.end() ? -1 : it->second;
}

void DataModelHandle::DirtyVariable(const std::string& name)
{
    if (!model)
        return;
    int v = model->Find(name);
    if (v < 0) {
        Log(LogType::Warning, "data model '%s': no variable '%s' to mark", model->name.c_str(), name.c_str());
        return;
    }
    model->dirty[static_cast<size_t>(v)] = true;
    model->any_dirty = true;
}

bool DataModelHandle::IsVariableDirty(const std::string& name) const
{
    int v = model ? model->Find(name) : -1;
    return v >= 0 && model->dirty[static_cast<size_t>(v)];
}

bool DataModelConstructor::BindEventCallback(const std::string& name, DataEventFunc callback)
{
    if (!model || !callback || model->events.count(name))
        return false;
    model->events[name] = std::move(callback);
    return true;
}

bool DataModelConstructor::add(const std::string& name, void* ptr, VariableDefinition* definition)
{
    if (name.empty() || model->by_name.count(name))
        return false;
    model->by_name[name] = static_cast<int>(model->variables.size());
    model->variables.push_back({name, ptr, definition});
    model->dirty.push_back(false);
    return true;
}

} // namespace ui
