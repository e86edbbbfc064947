// Reads the text protoc --decode prints for a setup message: its top-level
// blocks, and a block's own (2-space indented) fields with bytes turned
// back from protoc's escapes into lowercase hex.
.pragma library

// [{name, body}] of the top-level blocks "name {" ... "}".
function blocks(text) {
    var result = []
    var re = /^(\w+) \{\n([\s\S]*?)^\}/gm
    var m
    while ((m = re.exec(text)) !== null)
        result.push({name: m[1], body: m[2]})
    return result
}

function unescapeToHex(quoted) {
    var bytes = []
    for (var i = 0; i < quoted.length; ++i) {
        var c = quoted.charAt(i)
        if (c !== "\\") {
            bytes.push(quoted.charCodeAt(i))
            continue
        }
        var n = quoted.charAt(++i)
        if (n >= "0" && n <= "7") {
            var oct = n
            while (oct.length < 3 && quoted.charAt(i + 1) >= "0" && quoted.charAt(i + 1) <= "7")
                oct += quoted.charAt(++i)
            bytes.push(parseInt(oct, 8))
        } else {
            bytes.push(({n: 10, r: 13, t: 9})[n] || n.charCodeAt(0))
        }
    }
    return bytes.map(function(b) { return (b < 16 ? "0" : "") + b.toString(16) }).join("")
}

// Values (hex for quoted bytes, text otherwise) of a block's own field.
function fields(body, name) {
    var result = []
    var re = new RegExp("^  " + name + ": (.*)$", "gm")
    var m
    while ((m = re.exec(body)) !== null) {
        var v = m[1]
        result.push(v.charAt(0) === "\"" ? unescapeToHex(v.slice(1, -1)) : v)
    }
    return result
}

// The blocks of that name whose own "uid" is the hex uid.
function element(text, name, uid) {
    return blocks(text).filter(function(b) { return b.name === name && fields(b.body, "uid")[0] === uid })[0]
}

function count(text, name) {
    return blocks(text).filter(function(b) { return b.name === name }).length
}
