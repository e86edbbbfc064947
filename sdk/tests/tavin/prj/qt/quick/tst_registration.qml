import QtQuick 2.15
import QtTest 1.15
import org.tavin.prj 1.0

TestCase {
    name: "Registration"

    function test_enum_holders() {
        compare(Order.XYZ, Order.RPY)
        compare(Order.RPY, 0)
        compare(Order.ZYX, Order.YPR)
        compare(Order.YPR, 5)
        compare(Order.YXZ, 2)
        compare(Proportion.PERCENTAGE, 0)
        compare(Proportion.AABSOLUTE, 1)
        compare(Projection.NONE, 0)
        compare(Projection.FISHEYE_STEREOGRAPHIC, 5)
    }

    function test_uncreatable_data() {
        return [
            { tag: "Order", reason: "Error: only enums" },
            { tag: "Proportion", reason: "Error: only enums" },
            { tag: "Projection", reason: "Error: only enums" },
            { tag: "ObjectListModel", reason: "Error: cannot create QQmlObjectListModel" }
        ]
    }

    function test_uncreatable(data) {
        var message = ""
        try {
            Qt.createQmlObject("import org.tavin.prj 1.0; " + data.tag + " {}", this, data.tag)
        } catch (e) {
            message = e.qmlErrors[0].message
        }
        compare(message, data.reason)
    }

    function test_node_types_are_creatable_data() {
        return [ { tag: "Extrinsic" }, { tag: "Intrinsic" }, { tag: "Camera" }, { tag: "View" }, { tag: "Scene" } ]
    }

    function test_node_types_are_creatable(data) {
        var object = Qt.createQmlObject("import org.tavin.prj 1.0; " + data.tag + " {}", this, data.tag)
        verify(object !== null)
        compare(object.uid.byteLength, 16)
        object.destroy()
    }

    function test_dotted_names_are_second_names_data() {
        return [
            { tag: "Plane", cpp: "tavin::prj::qt::model::image::QPlane" },
            { tag: "Size", cpp: "tavin::prj::qt::model::image::QSize" },
            { tag: "Offset", cpp: "tavin::prj::qt::model::image::QOffset" },
            { tag: "Shear", cpp: "tavin::prj::qt::model::image::QShear" },
            { tag: "Scale", cpp: "tavin::prj::qt::model::image::QScale" },
            { tag: "Proportion", cpp: "tavin::prj::qt::model::image::QProportion" },
            { tag: "Euler", cpp: "tavin::prj::qt::model::spatial::rotation::QEuler" },
            { tag: "Order", cpp: "tavin::prj::qt::model::spatial::rotation::QEulerOrder" },
            { tag: "Projection", cpp: "tavin::prj::qt::model::optic::QProjection" },
            { tag: "FieldOfView", cpp: "tavin::prj::qt::model::optic::QFieldOfView" },
            { tag: "Panotools", cpp: "tavin::prj::qt::model::optic::distortion::QPanotools" }
        ]
    }

    function test_dotted_names_are_second_names(data) {
        var id = probe.typeId("org.tavin.prj." + data.tag)
        verify(id !== 0)
        compare(id, probe.typeId(data.cpp))
    }

    function test_the_exported_instance_is_one_object() {
        compare(probe.pluginInstances(), "tavin::prj::qt::QProjectionQmlPlugin once")
    }

    function test_comparators() {
        var size = TvsProjection.size(1, 2)
        verify(probe.equal(size, TvsProjection.size(1, 2)))
        verify(!probe.equal(size, TvsProjection.size(1, 3)))
        verify(size == TvsProjection.size(1, 2))
        // RPY and XYZ are both order 0.
        verify(probe.equal(TvsProjection.euler(Order.RPY, 1, 2, 3), TvsProjection.euler(Order.XYZ, 1, 2, 3)))
        verify(!probe.equal(TvsProjection.euler(Order.RPY, 1, 2, 3), TvsProjection.euler(Order.RYP, 1, 2, 3)))
        var nan = TvsProjection.euler(Order.RPY, NaN, 0, 0)
        verify(!probe.equal(nan, nan))
        compare(probe.typeName(size), "tavin::prj::qt::model::image::QSize")
    }
}
