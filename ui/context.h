// A context: a surface of a given size in pixels holding documents and
// data models, which it brings up to date, draws and feeds input to.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/core.h"
#include "ui/data_model.h"
#include "ui/element.h"

namespace ui {

struct RmlDocument;
struct PaintBatch;

// Keys that documents may see; the rest arrive as Unknown.
enum class Key { Unknown, Escape };

class Context {
public:
    Context(std::string name, Vector2i dimensions, RenderInterface* render);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    const std::string& GetName() const { return name; }
    // Loads the document at path (read through the file interface), with
    // the style sheets it links; null when it cannot be read or has no body.
    ElementDocument* LoadDocument(const std::string& path);
    // The same from RML text; source names it in messages.
    ElementDocument* LoadDocumentFromMemory(const std::string& rml, const std::string& source = "[document]");
    void UnloadDocument(ElementDocument* document);
    void SetDimensions(Vector2i dimensions);
    Vector2i GetDimensions() const { return dimensions; }
    // The size of 1dp in pixels.
    void SetDensityIndependentPixelRatio(float ratio);
    float GetDensityIndependentPixelRatio() const { return dp_ratio; }
    // Applies dirty variables, then styles and lays out what changed.
    bool Update();
    // Draws the visible documents.
    bool Render();
    // The element under the pointer, or null.
    Element* GetHoverElement() const { return hover; }
    // A new model; an invalid constructor when the name is taken.
    DataModelConstructor CreateDataModel(const std::string& name);

    // Input in pixels of the context. Each gives whether the engine used the
    // event: the pointer is over an element of a document other than its body.
    bool ProcessMouseMove(int x, int y, int modifiers);
    bool ProcessMouseButtonDown(int button, int modifiers);
    bool ProcessMouseButtonUp(int button, int modifiers);
    // delta: wheel notches, positive scrolls the content up (towards its end).
    bool ProcessMouseWheel(float delta, int modifiers);
    bool ProcessMouseLeave();
    bool ProcessKeyDown(Key key, int modifiers);

    // For the engine's modules: the calls above keep the menu library's
    // names, the engine's own helpers the project's.
    DataModel* find_model(const std::string& name);
    void forget(Element* element);
    void forget_below(ElementDocument* document);
    // Runs the cascade where it is due, without layout.
    void update_style();
    // The element at a point of the context, honouring pointer-events.
    Element* element_at(float x, float y);

private:
    struct Document;
    void update_hover();
    void set_hover(Element* element);
    bool press_scrollbar(Element* part);
    void paint(Document& d);

    std::string name;                                         // the context's name
    Vector2i dimensions;                                      // size in pixels
    RenderInterface* render;                                  // where it draws
    float dp_ratio = 1;                                       // pixels per dp
    std::vector<std::unique_ptr<Document>> documents;         // in load order, drawn in that order
    std::unordered_map<std::string, std::unique_ptr<DataModel>> models; // by name
    Element* hover = nullptr;                                 // under the pointer
    std::vector<Element*> hover_chain;                        // hover and its ancestors, flagged hover
    Element* active = nullptr;                                // under the pointer at the button press
    Element* dragged = nullptr;                               // the scroll container whose slider is held
    float drag_y = 0, drag_top = 0;                           // the pointer and its scroll position at the press
    float mouse_x = -1, mouse_y = -1;                         // the pointer; negative when outside
    bool hover_stale = false;                                 // the hover must be found again
    bool dispatching = false;                                 // click handlers are running
    std::vector<ElementDocument*> unload_later;               // unloaded while they ran
};

Context* CreateContext(const std::string& name, Vector2i dimensions, RenderInterface* render = nullptr);
Context* GetContext(const std::string& name);
// Shutdown's part: every context goes.
void context_remove_all();

} // namespace ui
