-- The run room's window: 1000 x 700, unpaced (no vsync), nothing but the
-- graphics and the window the program needs.
function love.conf(t)
    t.window.title = "circles"
    t.window.width = 1000
    t.window.height = 700
    t.window.vsync = 0
    t.window.msaa = 0
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.touch = false
    t.modules.video = false
end
