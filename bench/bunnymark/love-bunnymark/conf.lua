-- The bunnymark's window: 800 x 600, unpaced (no vsync), with only the
-- modules a moving picture needs.
function love.conf(t)
    t.window.title = "bunnymark"
    t.window.width = 800
    t.window.height = 600
    t.window.vsync = 0
    t.window.msaa = 0
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.touch = false
    t.modules.video = false
end
