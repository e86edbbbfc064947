// Helpers shared by views and stores.
.pragma library

// The entries of a repeated field of a message wrapper, skipping empty
// ones; nothing for an absent message.
function* iterator(message, field) {
    if (!message)
        return
    var count = message.count(field)
    for (var i = 0; i < count; ++i) {
        var entry = message.get(field, i)
        if (entry)
            yield entry
    }
}

function* filter(items, predicate) {
    for (var item of items)
        if (predicate(item))
            yield item
}

function* map(items, f) {
    for (var item of items)
        yield f(item)
}

// An array view of a list model (anything with `count` and `get`): length,
// rows by number, and the array methods running over the rows; other names
// read the model's own properties. Not a Proxy: the JavaScript engine reads
// a Proxy's "length" as 0 without asking its handler, so the view is an
// object on the array prototype whose row getters follow the model's count
// whenever its length is read.
function createModelArrayProxy(model) {
    var view = Object.create(Array.prototype)
    var rows = 0
    function defineRows(count) {
        for (; rows < count; ++rows)
            Object.defineProperty(view, String(rows), {
                get: (function(row) { return function() { return row < model.count ? model.get(row) : undefined } })(rows),
                enumerable: true
            })
    }
    for (var name in model) {
        // A name can come twice (a property and a method of one name).
        if (name === "length" || name in Array.prototype || /^\d+$/.test(name) || view.hasOwnProperty(name))
            continue
        Object.defineProperty(view, name, {
            get: (function(key) {
                return function() {
                    var value = model[key]
                    return typeof value === "function" ? value.bind(model) : value
                }
            })(name)
        })
    }
    Object.defineProperty(view, "length", {
        get: function() {
            defineRows(model.count)
            return model.count
        }
    })
    defineRows(model.count)
    return view
}

// The URL of a settings file in the application data directory. The root
// is an absolute path ("/home/…" here, "C:/…" on Windows), so the URL is
// "file://" + root for the one and needs a third slash for the other.
function settingsFileUrl(root, name) {
    var path = String(root)
    return (path.charAt(0) === "/" ? "file://" : "file:///") + path + "/" + name
}

// The first projection object of the list (an array or its proxy) whose
// metadata name is `name`; null without one.
function findByName(list, name) {
    if (!list || !name)
        return null
    for (var i = 0; i < list.length; ++i) {
        var item = list[i]
        if (item && item.metadata && item.metadata.name === name)
            return item
    }
    return null
}
