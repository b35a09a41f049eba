| Stands in for the game's routine at 0x222E8 that starts Advance Time: it
| leaves "SPC1" at RESULT when the four words of Advance Time's state were
| set before the call, "SPC0" when not, and returns.
| base 0x222E8
    .equ    RESULT, 0x7FF00
entry:
    move.l  #0x53504330,%d1     | "SPC0"
    cmpi.w  #4,0x3F77C
    bne.s   done
    tst.w   0x222A0
    bne.s   done
    cmpi.w  #1,0x2229E
    bne.s   done
    cmpi.l  #26,0x22292
    bne.s   done
    addq.l  #1,%d1              | "SPC1"
done:
    move.l  %d1,RESULT
    rts
