import QtQuick 2.15
import QtTest 1.15
import org.tavin.prj 1.0

TestCase {
    name: "TvsProjection"

    function test_values_data() {
        var e = TvsProjection.euler(Order.YPR, 10, 20, 30)
        var fov = TvsProjection.fov(90, 0.75)
        // The shell passes a dynamic flag too; it is not part of the value.
        var shellFov = TvsProjection.fov(90, 0.75, true)
        return [
            { tag: "fov value", actual: fov.value, expected: 1.5707963267948966 },
            { tag: "fov ratio", actual: fov.ratio, expected: 0.75 },
            { tag: "fov flag hidden", actual: fov.dynamic, expected: undefined },
            { tag: "three-argument fov value", actual: shellFov.value, expected: fov.value },
            { tag: "three-argument fov ratio", actual: shellFov.ratio, expected: 0.75 },
            { tag: "degrees of pi", actual: TvsProjection.degrees(3.141592653589793), expected: 180 },
            { tag: "rad of 720", actual: TvsProjection.rad(720), expected: 12.566370614359172 },
            { tag: "euler order", actual: e.order, expected: 5 },
            { tag: "euler roll", actual: TvsProjection.degrees(e.roll), expected: 10 },
            { tag: "euler pitch", actual: TvsProjection.degrees(e.pitch), expected: 20 },
            { tag: "euler yaw", actual: TvsProjection.degrees(e.yaw), expected: 29.999999999999996 },
            { tag: "position single precision", actual: TvsProjection.position(0.1, 0, 0).x, expected: 0.10000000149011612 },
            { tag: "scale x", actual: TvsProjection.scale(2, 3).x, expected: 2 },
            { tag: "scale y", actual: TvsProjection.scale(2, 3).y, expected: 3 },
            { tag: "size", actual: TvsProjection.size(4, 5).height, expected: 5 },
            { tag: "plane", actual: TvsProjection.plane(0.1, 0.2, 0.3, 0.4).width, expected: 0.3 },
            { tag: "plane flag hidden", actual: TvsProjection.plane(0, 0, 1, 1).dynamic, expected: undefined },
            { tag: "shear", actual: TvsProjection.shear(0.5, -0.5).y, expected: -0.5 },
            { tag: "panotools", actual: TvsProjection.panotools(0.1, 0.2, 0.3).c, expected: 0.3 }
        ]
    }

    function test_values(data) {
        // Exact: the conversions multiply by fixed factors.
        verify(data.actual === data.expected, data.actual + " !== " + data.expected)
    }

    Intrinsic { id: intrinsic }

    function test_a_scale_is_an_offset() {
        intrinsic.offset = TvsProjection.scale(2, 3)
        compare(intrinsic.offset.x, 2)
        compare(intrinsic.offset.y, 3)
    }
}
