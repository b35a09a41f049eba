// The data model: variables of the program bound by name, the types of
// their rows, and the event callbacks that documents call.
#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace ui {

class Context;
class Element;

// A value of a bound scalar or of an expression.
class Variant {
public:
    enum class Type { Empty, Bool, Int, Float, String };
    Variant() = default;
    Variant(bool v) : type(Type::Bool), number(v) {}
    Variant(int v) : type(Type::Int), number(v) {}
    Variant(int64_t v) : type(Type::Int), number(static_cast<double>(v)) {}
    Variant(double v) : type(Type::Float), number(v) {}
    Variant(std::string v) : type(Type::String), text(std::move(v)) {}
    Variant(const char* v) : type(Type::String), text(v) {}

    Type GetType() const { return type; }
    // The value converted; a text that is no number gives 0.
    template <typename T> T Get() const;
    bool truthy() const;
    double as_number() const;
    // The number rounded toward zero and held within [lo, hi]; NaN gives 0.
    int64_t as_integer(int64_t lo, int64_t hi) const;
    std::string as_string() const;
    bool operator==(const Variant& other) const;

private:
    Type type = Type::Empty; // what the value is
    double number = 0;       // Bool, Int and Float
    std::string text;        // String
};

template <> inline bool Variant::Get<bool>() const { return truthy(); }
template <> inline int Variant::Get<int>() const { return static_cast<int>(as_integer(INT32_MIN, INT32_MAX)); }
template <> inline int64_t Variant::Get<int64_t>() const { return as_integer(INT64_MIN, INT64_MAX); }
template <> inline float Variant::Get<float>() const { return static_cast<float>(as_number()); }
template <> inline double Variant::Get<double>() const { return as_number(); }
template <> inline std::string Variant::Get<std::string>() const { return as_string(); }

using VariantList = std::vector<Variant>;

// An input event as a callback sees it.
class Event {
public:
    Event(std::string type, Element* target, float x, float y) : type(std::move(type)), target(target), x(x), y(y) {}
    const std::string& GetType() const { return type; }
    Element* GetTargetElement() const { return target; }
    Element* GetCurrentElement() const { return current; }
    float GetMouseX() const { return x; }
    float GetMouseY() const { return y; }

    std::string type;         // "click"
    Element* target;          // the element under the pointer
    Element* current = nullptr; // the element whose handler runs
    float x, y;               // pointer position in pixels
};

// How the engine reads and writes a bound value of one C++ type.
class VariableDefinition {
public:
    enum class Kind { Scalar, Struct, Array };
    explicit VariableDefinition(Kind kind) : kind(kind) {}
    virtual ~VariableDefinition();
    // Scalars.
    virtual bool Get(const void* ptr, Variant& out) const;
    virtual bool Set(void* ptr, const Variant& value) const;
    // Arrays: the number of rows, and the address of row index.
    virtual int Size(const void* ptr) const;
    virtual void* Row(void* ptr, int index) const;
    virtual VariableDefinition* RowDefinition() const;
    // Structs: the member's index, -1 for none; its definition and address.
    int MemberIndex(const std::string& name) const;

    struct Member {
        std::string name;                // as documents name it
        VariableDefinition* definition;  // its type
        std::function<void*(void*)> at;  // the member's address within the struct
    };
    const Kind kind;             // what the type is
    std::vector<Member> members; // structs: in registration order
};

template <typename T> class ScalarDefinition : public VariableDefinition {
public:
    ScalarDefinition() : VariableDefinition(Kind::Scalar) {}
    bool Get(const void* ptr, Variant& out) const override
    {
        const T& v = *static_cast<const T*>(ptr);
        if constexpr (std::is_same_v<T, std::string>)
            out = Variant(v);
        else if constexpr (std::is_same_v<T, bool>)
            out = Variant(v);
        else if constexpr (std::is_floating_point_v<T>)
            out = Variant(static_cast<double>(v));
        else
            out = Variant(static_cast<int64_t>(v));
        return true;
    }
    bool Set(void* ptr, const Variant& value) const override
    {
        T& v = *static_cast<T*>(ptr);
        if constexpr (std::is_same_v<T, std::string>)
            v = value.as_string();
        else if constexpr (std::is_same_v<T, bool>)
            v = value.truthy();
        else if constexpr (std::is_floating_point_v<T>)
            v = static_cast<T>(value.as_number());
        else
            v = static_cast<T>(value.as_integer(std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
        return true;
    }
};

template <typename C> class ArrayDefinition : public VariableDefinition {
public:
    explicit ArrayDefinition(VariableDefinition* row) : VariableDefinition(Kind::Array), row(row) {}
    int Size(const void* ptr) const override { return static_cast<int>(static_cast<const C*>(ptr)->size()); }
    void* Row(void* ptr, int index) const override { return &(*static_cast<C*>(ptr))[index]; }
    VariableDefinition* RowDefinition() const override { return row; }

private:
    VariableDefinition* row; // the rows' type
};

// The types a model knows: scalars on first use, structs and arrays once
// registered.
class TypeRegister {
public:
    template <typename T> VariableDefinition* Find()
    {
        auto it = types.find(std::type_index(typeid(T)));
        if (it != types.end())
            return it->second.get();
        if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>)
            return Add<T>(std::make_unique<ScalarDefinition<T>>());
        return nullptr;
    }
    template <typename T> VariableDefinition* Add(std::unique_ptr<VariableDefinition> d)
    {
        auto& slot = types[std::type_index(typeid(T))];
        slot = std::move(d);
        return slot.get();
    }

private:
    std::unordered_map<std::type_index, std::unique_ptr<VariableDefinition>> types; // by C++ type
};

class DataModelHandle;
using DataEventFunc = std::function<void(DataModelHandle, Event&, const VariantList&)>;

// One model: its variables by name, their dirty marks and the callbacks.
class DataModel {
public:
    struct Variable {
        std::string name;               // as documents name it
        void* ptr;                      // the program's value
        VariableDefinition* definition; // its type
    };
    // The variable's index, -1 for none.
    int Find(const std::string& variable) const;

    std::string name;                                     // the model's name
    Context* context = nullptr;                           // owner
    TypeRegister types;                                   // registered types
    std::vector<Variable> variables;                      // in bind order
    std::unordered_map<std::string, int> by_name;         // index into variables
    std::unordered_map<std::string, DataEventFunc> events; // callbacks by name
    std::vector<bool> dirty;                              // per variable: changed since the last update
    bool any_dirty = false;                               // some entry of dirty is set
};

class DataModelHandle {
public:
    DataModelHandle() = default;
    explicit DataModelHandle(DataModel* model) : model(model) {}
    // Marks the variable changed, so that the next update redraws what
    // shows it; an unknown name is a log line.
    void DirtyVariable(const std::string& name);
    bool IsVariableDirty(const std::string& name) const;
    explicit operator bool() const { return model != nullptr; }

private:
    DataModel* model = nullptr; // the model, owned by its context
};

template <typename T> class StructHandle {
public:
    StructHandle(VariableDefinition* definition, TypeRegister* types) : definition(definition), types(types) {}
    // Registers a member; its type must be a scalar or registered before.
    template <typename M> bool RegisterMember(const std::string& name, M T::*member)
    {
        VariableDefinition* d = definition ? types->Find<M>() : nullptr;
        if (!d)
            return false;
        definition->members.push_back(
            {name, d, [member](void* p) -> void* { return &(static_cast<T*>(p)->*member); }});
        return true;
    }
    explicit operator bool() const { return definition != nullptr; }

private:
    VariableDefinition* definition; // the struct's definition, null if registration failed
    TypeRegister* types;            // the model's types
};

class DataModelConstructor {
public:
    DataModelConstructor() = default;
    explicit DataModelConstructor(DataModel* model) : model(model) {}
    template <typename T> StructHandle<T> RegisterStruct()
    {
        if (!model || model->types.Find<T>())
            return StructHandle<T>(nullptr, nullptr);
        VariableDefinition* d =
            model->types.Add<T>(std::make_unique<VariableDefinition>(VariableDefinition::Kind::Struct));
        return StructHandle<T>(d, &model->types);
    }
    // Registers a container (std::vector) of an already known row type.
    template <typename C> bool RegisterArray()
    {
        VariableDefinition* row = model ? model->types.Find<typename C::value_type>() : nullptr;
        if (!row || model->types.Find<C>())
            return false;
        model->types.Add<C>(std::make_unique<ArrayDefinition<C>>(row));
        return true;
    }
    // Binds the program's variable under the name; its type must be known.
    template <typename T> bool Bind(const std::string& name, T* ptr)
    {
        VariableDefinition* d = model && ptr ? model->types.Find<T>() : nullptr;
        return d && add(name, ptr, d);
    }
    bool BindEventCallback(const std::string& name, DataEventFunc callback);
    DataModelHandle GetModelHandle() const { return DataModelHandle(model); }
    explicit operator bool() const { return model != nullptr; }

private:
    bool add(const std::string& name, void* ptr, VariableDefinition* definition);
    DataModel* model = nullptr; // the model being built, owned by its context
};

} // namespace ui
