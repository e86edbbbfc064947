// A delegate model that shows the rows `filter` accepts: every row enters
// the group "unfiltered", and `items`, the group views show, holds the
// accepted ones. Call `update` after changing `filter` or what it reads.
import QtQuick 2.12
import QtQml.Models 2.12

DelegateModel {
    id: delegateModel

    property var filter: function(data) { return true }

    items.includeByDefault: false
    groups: DelegateModelGroup {
        id: unfiltered
        name: "unfiltered"
        includeByDefault: true
        onChanged: {
            for (var i = 0; i < inserted.length; ++i) {
                var range = inserted[i]
                for (var j = range.index; j < range.index + range.count; ++j) {
                    var item = unfiltered.get(j)
                    if (!item.inItems && delegateModel.filter(item.model))
                        item.inItems = true
                }
            }
        }
    }

    function update() {
        if (items.count > 0)
            items.setGroups(0, items.count, ["unfiltered"])
        for (var i = 0; i < unfiltered.count; ++i) {
            var item = unfiltered.get(i)
            if (filter(item.model))
                item.inItems = true
        }
    }
}
