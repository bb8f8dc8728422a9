/* The packed web SWF player (ruffle.bundle, found through the assembler's
 * include path) as read-only data of the player. Kept out of the resources
 * on purpose: a converted program gets a new resource section, and the old
 * one, left in place, would carry the player a second time. */
	.section .rdata,"dr"
	.balign 16
	.globl orv_bundle
orv_bundle:
	.incbin "ruffle.bundle"
	.globl orv_bundle_end
orv_bundle_end:
	.byte 0
